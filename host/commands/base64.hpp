#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kovali {

inline constexpr std::string_view ERREUR_BASE64 = "Caractère base64 invalide";

// Standard-alphabet base64, lenient as the interface needs: ASCII white space is skipped
// anywhere, decoding stops at the first "=", missing padding is accepted and leftover bits
// are dropped. Nothing when any other character appears.
std::optional<std::string> decoder_base64(std::string_view texte);

}  // namespace kovali
