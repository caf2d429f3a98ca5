/*
 * Converts text between the host's UTF-8 strings and the system's own forms: paths on every
 * platform, and on Windows UTF-16 strings and Win32 error descriptions. Paths reinterpret the
 * bytes as char8_t so they are read as UTF-8, whatever the narrow code page. Each Windows
 * conversion sizes its output with one call and fills it with a second.
 */
#include "platform/texte_systeme.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kovali::plateforme {

std::filesystem::path chemin_utf8(std::string_view texte) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(texte.data()), texte.size()));
}

std::string texte_utf8(const std::filesystem::path& chemin) {
  const std::u8string texte = chemin.u8string();
  return std::string(reinterpret_cast<const char*>(texte.data()), texte.size());
}

#ifdef _WIN32

std::wstring vers_utf16(std::string_view texte) {
  if (texte.empty()) return {};
  // With no output buffer, the call returns the number of UTF-16 units needed. The second call
  // then fills a string of exactly that size.
  const int taille = ::MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring large(static_cast<std::size_t>(taille), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), large.data(), taille);
  return large;
}

std::string depuis_utf16(std::wstring_view texte) {
  if (texte.empty()) return {};
  const int taille =
      ::WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0, nullptr, nullptr);
  std::string etroit(static_cast<std::size_t>(taille), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), etroit.data(), taille, nullptr,
                        nullptr);
  return etroit;
}

std::string description_erreur_windows(unsigned long code) {
  wchar_t* tampon = nullptr;
  // The system allocates the buffer (FORMAT_MESSAGE_ALLOCATE_BUFFER), so the pointer's address is
  // passed and LocalFree releases it afterwards.
  const DWORD longueur = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
  std::wstring texte = longueur > 0 && tampon != nullptr ? std::wstring(tampon, longueur) : std::wstring();
  if (tampon != nullptr) ::LocalFree(tampon);
  // Trailing line breaks, spaces and full stops are stripped, so a message ending in ".\r\n" loses
  // all three characters.
  while (!texte.empty() && (texte.back() == L'\n' || texte.back() == L'\r' || texte.back() == L' ' ||
                            texte.back() == L'.')) {
    texte.pop_back();
  }
  // An empty result from an unknown code or a failed lookup still gives a readable text carrying
  // the number.
  if (texte.empty()) return "erreur système " + std::to_string(code);
  return depuis_utf16(texte);
}

#endif

}  // namespace kovali::plateforme
