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

// A file name as a person reads it: letters of any language (well-formed UTF-8), the em dash and
// spaces are kept; controls, invisible and direction-changing characters, path and drive
// separators, the characters Windows forbids (and their full-width look-alikes) each become one "_".
// Spaces then dots are trimmed at both ends; a name holding ".." gives `repli`; a Windows device
// name (CON, NUL, COM1, …) gets a leading "_"; a name longer than LONGUEUR_MAX_NOM_FICHIER bytes is
// shortened before its extension, at a character's boundary.
inline constexpr std::size_t LONGUEUR_MAX_NOM_FICHIER = 200;
std::string nettoyer_nom_fichier(std::string_view texte, std::string_view repli);

}  // namespace kovali
