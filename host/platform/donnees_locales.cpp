#include "platform/donnees_locales.hpp"

#include <cstdlib>
#include <string_view>

#include "platform/texte_systeme.hpp"

namespace kovali::plateforme {

std::optional<std::filesystem::path> variable_environnement(const char* nom) {
#ifdef _WIN32
  // The wide environment: the narrow one is in the ANSI code page and loses "Łoś".
  const wchar_t* valeur = ::_wgetenv(vers_utf16(nom).c_str());
  if (valeur == nullptr || *valeur == L'\0') return std::nullopt;
  return std::filesystem::path(valeur);
#else
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || std::string_view(valeur).empty()) return std::nullopt;
  return chemin_utf8(valeur);
#endif
}

std::optional<std::filesystem::path> dossier_donnees_locales() {
  if (auto dossier = variable_environnement("LOCALAPPDATA")) return dossier;
#ifndef _WIN32
  if (auto dossier = variable_environnement("XDG_STATE_HOME")) return dossier;
  if (auto maison = variable_environnement("HOME")) return *maison / ".local" / "state";
#endif
  return std::nullopt;
}

}  // namespace kovali::plateforme
