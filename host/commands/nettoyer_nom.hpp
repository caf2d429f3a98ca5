#pragma once
#include <string>
#include <string_view>

namespace kovali {

inline constexpr std::string_view REPLI_DOSSIER_APP = "KOVALI";
inline constexpr std::string_view REPLI_NOM_FICHIER = "document-kovali.pdf";

// Makes a text safe as one file or folder name: every character other than ASCII letters,
// digits, space, "_", "-" and "." becomes one "_" (a multi-byte UTF-8 character counts once),
// spaces then dots are trimmed at both ends; an empty result or one holding ".." gives `repli`.
std::string nettoyer_nom(std::string_view texte, std::string_view repli);

}  // namespace kovali
