#pragma once
// Automatic backups: the folders the owner chose, and writing, listing and removing sealed
// backup files in them. The page names a folder only by one of the listed paths and a file only
// by a plain name of ours, so nothing it sends can reach outside a chosen folder.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/table_commandes.hpp"

namespace kovali::commandes {

inline constexpr std::string_view EXTENSION_SAUVEGARDE_AUTO = ".kovali-scellee.json";
inline constexpr std::string_view SOUS_DOSSIER_SAUVEGARDES_AUTO = "Sauvegardes automatiques";
inline constexpr std::string_view LIBELLE_DOSSIER_DEFAUT = "Documents";

// One file name of ours: no separator, no "..", no control character, ending with the extension.
bool nom_sauvegarde_auto_valide(std::string_view nom);

// The file `nom` inside `dossier`, refused when the name is not a plain name of ours.
Resultat<std::filesystem::path> chemin_dans_dossier(const std::filesystem::path& dossier, std::string_view nom);

struct DossierAuto {
  std::string chemin;   // UTF-8, absolute, as the page sends it back
  std::string libelle;  // as the owner reads it: "Documents", "Clé USB"
  bool defaut = false;
};

// The chosen folders: the default one under Documents first, then the owner's, kept in a small
// JSON file (durable write) so that a page can never add a folder behind the owner's back once
// the program restarts with another list.
class DossiersSauvegardeAuto {
 public:
  // `fichier_liste` empty: the list lives in memory only.
  DossiersSauvegardeAuto(std::filesystem::path fichier_liste, std::filesystem::path dossier_defaut);

  std::vector<DossierAuto> lister() const;
  // An absolute path to an existing folder, not listed yet.
  Resultat<DossierAuto> ajouter(std::string_view chemin, std::string_view libelle);
  // Not the default one.
  Resultat<void> retirer(std::string_view chemin);
  // The listed folder whose path is exactly `chemin`.
  Resultat<DossierAuto> trouver(std::string_view chemin) const;

 private:
  std::vector<DossierAuto> autres_() const;
  Resultat<void> memoriser_(const std::vector<DossierAuto>& autres) const;

  std::filesystem::path fichier_liste_;
  DossierAuto defaut_;
  mutable std::mutex verrou_;
  std::vector<DossierAuto> memoire_;
};

// Writes durably; the default folder is created when missing, another folder must be there (a
// USB key not plugged in is reported, never replaced by a folder on the computer's own disk).
Resultat<nlohmann::json> ecrire_sauvegarde_auto(const DossierAuto& dossier, std::string_view nom, std::string_view base64);
// Names of ours in the folder, sorted; nothing when the folder is missing.
Resultat<nlohmann::json> lister_sauvegardes_auto(const DossierAuto& dossier);
Resultat<nlohmann::json> supprimer_sauvegarde_auto(const DossierAuto& dossier, std::string_view nom);

void enregistrer_commandes_sauvegardes_auto(TableCommandes& table);

}  // namespace kovali::commandes
