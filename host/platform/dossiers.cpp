#include "platform/dossiers.hpp"
#include "platform/donnees_locales.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::plateforme {

namespace {

#ifndef _WIN32
// XDG_DOCUMENTS_DIR from user-dirs.dirs, a line such as XDG_DOCUMENTS_DIR="$HOME/Documents".
std::optional<std::filesystem::path> dossier_documents_xdg(const std::filesystem::path& maison) {
  const auto config = variable_environnement("XDG_CONFIG_HOME").value_or(maison / ".config");
  std::ifstream flux(config / "user-dirs.dirs");
  std::string ligne;
  constexpr std::string_view cle = "XDG_DOCUMENTS_DIR=\"";
  while (std::getline(flux, ligne)) {
    if (ligne.rfind(cle, 0) != 0 || ligne.size() < cle.size() + 1 || ligne.back() != '"') continue;
    std::string valeur = ligne.substr(cle.size(), ligne.size() - cle.size() - 1);
    if (valeur.rfind("$HOME", 0) == 0) valeur = maison.string() + valeur.substr(5);
    // A documents folder equal to the home folder means "not configured".
    if (valeur.empty() || valeur.front() != '/' || std::filesystem::path(valeur) == maison) return std::nullopt;
    return std::filesystem::path(valeur);
  }
  return std::nullopt;
}
#endif

}  // namespace

std::filesystem::path dossier_base_documents() {
  if (auto profil = variable_environnement("USERPROFILE")) return *profil / "Documents";
  if (auto local = variable_environnement("LOCALAPPDATA")) return *local;
#ifndef _WIN32
  if (auto maison = variable_environnement("HOME")) {
    if (auto xdg = dossier_documents_xdg(*maison)) return *xdg;
    return *maison / "Documents";
  }
#endif
  std::error_code erreur;
  auto temporaire = std::filesystem::temp_directory_path(erreur);
#ifdef _WIN32
  return erreur ? std::filesystem::path(L"C:\\Windows\\Temp") : temporaire;
#else
  return erreur ? std::filesystem::path("/tmp") : temporaire;
#endif
}

}  // namespace kovali::plateforme
