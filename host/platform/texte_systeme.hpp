#pragma once
// Text at the operating system's boundary. The host works in UTF-8; Windows speaks UTF-16 and a
// std::filesystem::path built from a narrow string there would go through the ANSI code page,
// mangling an accented user name. Every path made from or turned into text goes through here.
#include <filesystem>
#include <string>
#include <string_view>

namespace kovali::plateforme {

// A path from UTF-8 text, and a path as UTF-8 text (whatever the system's own encoding).
std::filesystem::path chemin_utf8(std::string_view texte);
std::string texte_utf8(const std::filesystem::path& chemin);

#ifdef _WIN32
// Invalid sequences become U+FFFD rather than failing: the result names a file or shows text.
std::wstring vers_utf16(std::string_view texte);
std::string depuis_utf16(std::wstring_view texte);
// The system's description of a Win32 error code, in UTF-8 and without the trailing line break.
std::string description_erreur_windows(unsigned long code);
#endif

}  // namespace kovali::plateforme
