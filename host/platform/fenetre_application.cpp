#include "platform/fenetre_application.hpp"

#include <array>
#include <vector>

#include "platform/donnees_locales.hpp"
#include "platform/lancement.hpp"
#include "platform/texte_systeme.hpp"

namespace kovali::plateforme {

std::optional<std::filesystem::path> chemin_edge() {
#ifdef _WIN32
  static constexpr std::array<const char*, 3> BASES = {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"};
  for (const char* base : BASES) {
    const auto dossier = variable_environnement(base);
    if (!dossier) continue;
    auto chemin = *dossier / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    std::error_code erreur;
    if (std::filesystem::is_regular_file(chemin, erreur)) return chemin;
  }
#endif
  return std::nullopt;
}

OuvertureFenetre ouvrir_fenetre_application(std::string_view adresse, const std::filesystem::path& profil) {
  if (const auto edge = chemin_edge()) {
    const std::vector<std::string> arguments = {
        "--app=" + std::string(adresse), "--user-data-dir=" + texte_utf8(profil), "--no-first-run",
        "--no-default-browser-check", "--disable-sync", "--disable-features=Translate"};
    if (lancer_detache(texte_utf8(*edge), arguments).ok()) return {Ouverture::fenetre_edge, {}};
  }
  if (auto ouvert = ouvrir_avec_le_systeme(adresse); !ouvert.ok()) return {std::nullopt, ouvert.erreur()};
  return {Ouverture::navigateur_par_defaut, {}};
}

}  // namespace kovali::plateforme
