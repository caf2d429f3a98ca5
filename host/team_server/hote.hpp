#pragma once
// Which Host a request may name: a web page on the network reaching the server through a DNS
// name it controls (rebinding) must not be answered.
#include <optional>
#include <string>
#include <string_view>

namespace kovali::equipe {

inline constexpr std::string_view MSG_HOTE_REFUSE =
    "Adresse refusée : ouvrez l'appareil maître par son adresse IP sur le Wi-Fi.";

// An IPv4 literal, a bracketed IPv6 literal or "localhost", each with or without ":port".
// A missing Host names nothing and is refused.
bool hote_autorise(const std::optional<std::string>& host);

}  // namespace kovali::equipe
