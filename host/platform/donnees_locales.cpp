#include "platform/donnees_locales.hpp"

#include <cstdlib>
#include <string_view>

namespace kovali::plateforme {

std::optional<std::filesystem::path> variable_environnement(const char* nom) {
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || std::string_view(valeur).empty()) return std::nullopt;
  return std::filesystem::path(valeur);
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
