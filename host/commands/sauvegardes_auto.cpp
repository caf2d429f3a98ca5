#include "commands/sauvegardes_auto.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/descripteur.hpp"
#include "commands/base64.hpp"
#include "platform/donnees_locales.hpp"
#include "platform/dossiers.hpp"
#include "platform/fichiers.hpp"
#include "platform/texte_systeme.hpp"

namespace kovali::commandes {

namespace fs = std::filesystem;

bool nom_sauvegarde_auto_valide(std::string_view nom) {
  if (nom.size() <= EXTENSION_SAUVEGARDE_AUTO.size() || nom.size() > 200) return false;
  if (nom.substr(nom.size() - EXTENSION_SAUVEGARDE_AUTO.size()) != EXTENSION_SAUVEGARDE_AUTO) return false;
  if (nom.find("..") != std::string_view::npos || nom.front() == ' ' || nom.front() == '.') return false;
  // Separators of every system, a drive's colon, and the characters Windows refuses in a name.
  return std::none_of(nom.begin(), nom.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
  });
}

Resultat<fs::path> chemin_dans_dossier(const fs::path& dossier, std::string_view nom) {
  if (!nom_sauvegarde_auto_valide(nom)) return Echec{"Nom de sauvegarde automatique refusé : « " + std::string(nom) + " »."};
  return dossier / plateforme::chemin_utf8(nom);
}

namespace {

std::string lire_texte(const fs::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  std::ostringstream contenu;
  contenu << flux.rdbuf();
  return contenu.str();
}

DossierAuto depuis_json(const nlohmann::json& j) {
  return {j.value("chemin", std::string()), j.value("libelle", std::string()), false};
}

nlohmann::json vers_json(const DossierAuto& d) { return {{"chemin", d.chemin}, {"libelle", d.libelle}, {"defaut", d.defaut}}; }

std::string libelle_par_defaut(const fs::path& chemin) {
  const auto nom = plateforme::texte_utf8(chemin.filename());
  return nom.empty() ? plateforme::texte_utf8(chemin) : nom;
}

}  // namespace

DossiersSauvegardeAuto::DossiersSauvegardeAuto(fs::path fichier_liste, fs::path dossier_defaut)
    : fichier_liste_(std::move(fichier_liste)),
      defaut_{plateforme::texte_utf8(dossier_defaut), std::string(LIBELLE_DOSSIER_DEFAUT), true} {}

std::vector<DossierAuto> DossiersSauvegardeAuto::autres_() const {
  if (fichier_liste_.empty()) return memoire_;
  std::error_code erreur;
  if (!fs::exists(fichier_liste_, erreur)) return {};
  // An unreadable list leaves only the default folder: backups go on there.
  const auto j = nlohmann::json::parse(lire_texte(fichier_liste_), nullptr, false);
  std::vector<DossierAuto> r;
  if (!j.is_array()) return r;
  for (const auto& e : j) {
    if (!e.is_object()) continue;
    auto d = depuis_json(e);
    if (!d.chemin.empty() && d.chemin != defaut_.chemin) r.push_back(std::move(d));
  }
  return r;
}

Resultat<void> DossiersSauvegardeAuto::memoriser_(const std::vector<DossierAuto>& autres) const {
  if (fichier_liste_.empty()) return {};
  nlohmann::json j = nlohmann::json::array();
  for (const auto& d : autres) j.push_back({{"chemin", d.chemin}, {"libelle", d.libelle}});
  return plateforme::ecrire_fichier_remplacant(fichier_liste_, j.dump());
}

std::vector<DossierAuto> DossiersSauvegardeAuto::lister() const {
  const std::lock_guard garde(verrou_);
  std::vector<DossierAuto> r{defaut_};
  for (auto& d : autres_()) r.push_back(std::move(d));
  return r;
}

Resultat<DossierAuto> DossiersSauvegardeAuto::ajouter(std::string_view chemin, std::string_view libelle) {
  const std::lock_guard garde(verrou_);
  const fs::path p = plateforme::chemin_utf8(chemin);
  if (chemin.empty() || !p.is_absolute()) return Echec{"Indiquez le chemin complet du dossier (par exemple /media/cle/KOVALI)."};
  std::error_code erreur;
  if (!fs::is_directory(p, erreur)) return Echec{"Dossier introuvable : " + std::string(chemin) + "."};
  // The folder as the system resolves it: the same folder is never listed twice under two spellings.
  const auto canonique = fs::canonical(p, erreur);
  if (erreur) return Echec{"Dossier illisible : " + std::string(chemin) + "."};
  DossierAuto nouveau{plateforme::texte_utf8(canonique), libelle.empty() ? libelle_par_defaut(canonique) : std::string(libelle), false};
  auto autres = autres_();
  const bool deja = nouveau.chemin == defaut_.chemin ||
                    std::any_of(autres.begin(), autres.end(), [&](const DossierAuto& d) { return d.chemin == nouveau.chemin; });
  if (deja) return Echec{"Ce dossier reçoit déjà les sauvegardes automatiques."};
  autres.push_back(nouveau);
  if (auto m = memoriser_(autres); !m.ok()) return Echec{"Liste des dossiers non enregistrée : " + m.erreur()};
  if (fichier_liste_.empty()) memoire_ = autres;
  return nouveau;
}

Resultat<void> DossiersSauvegardeAuto::retirer(std::string_view chemin) {
  const std::lock_guard garde(verrou_);
  if (chemin == defaut_.chemin) return Echec{"Le dossier Documents reçoit toujours les sauvegardes automatiques."};
  auto autres = autres_();
  const auto fin = std::remove_if(autres.begin(), autres.end(), [&](const DossierAuto& d) { return d.chemin == chemin; });
  if (fin == autres.end()) return Echec{"Dossier inconnu : " + std::string(chemin) + "."};
  autres.erase(fin, autres.end());
  if (auto m = memoriser_(autres); !m.ok()) return Echec{"Liste des dossiers non enregistrée : " + m.erreur()};
  if (fichier_liste_.empty()) memoire_ = autres;
  return {};
}

Resultat<DossierAuto> DossiersSauvegardeAuto::trouver(std::string_view chemin) const {
  for (auto& d : lister()) {
    if (d.chemin == chemin) return d;
  }
  return Echec{"Ce dossier n'est pas un dossier choisi pour les sauvegardes automatiques : " + std::string(chemin) + "."};
}

Resultat<nlohmann::json> ecrire_sauvegarde_auto(const DossierAuto& dossier, std::string_view nom, std::string_view base64) {
  const fs::path racine = plateforme::chemin_utf8(dossier.chemin);
  auto cible = chemin_dans_dossier(racine, nom);
  if (!cible.ok()) return cible.echec();
  const auto octets = decoder_base64(base64);
  if (!octets) return Echec{std::string(ERREUR_BASE64)};
  std::error_code erreur;
  if (dossier.defaut) {
    if (auto cree = plateforme::creer_dossiers_durables(racine); !cree.ok()) return Echec{"Création dossier impossible : " + cree.erreur()};
  } else if (!fs::is_directory(racine, erreur)) {
    return Echec{"Dossier introuvable (clé USB débranchée ?) : " + dossier.chemin + "."};
  }
  if (auto ecrit = plateforme::ecrire_fichier_remplacant(cible.valeur(), *octets); !ecrit.ok()) {
    return Echec{"Écriture fichier impossible : " + ecrit.erreur()};
  }
  return nlohmann::json(plateforme::texte_utf8(cible.valeur()));
}

Resultat<nlohmann::json> lister_sauvegardes_auto(const DossierAuto& dossier) {
  nlohmann::json noms = nlohmann::json::array();
  std::error_code erreur;
  const fs::path racine = plateforme::chemin_utf8(dossier.chemin);
  if (!fs::is_directory(racine, erreur)) return noms;
  std::vector<std::string> trouves;
  for (fs::directory_iterator it(racine, erreur), fin; !erreur && it != fin; it.increment(erreur)) {
    if (!it->is_regular_file(erreur)) continue;
    auto nom = plateforme::texte_utf8(it->path().filename());
    if (nom_sauvegarde_auto_valide(nom)) trouves.push_back(std::move(nom));
  }
  if (erreur) return Echec{"Lecture du dossier impossible : " + dossier.chemin + "."};
  std::sort(trouves.begin(), trouves.end());
  for (auto& n : trouves) noms.push_back(std::move(n));
  return noms;
}

Resultat<nlohmann::json> supprimer_sauvegarde_auto(const DossierAuto& dossier, std::string_view nom) {
  auto cible = chemin_dans_dossier(plateforme::chemin_utf8(dossier.chemin), nom);
  if (!cible.ok()) return cible.echec();
  std::error_code erreur;
  if (!fs::is_regular_file(fs::symlink_status(cible.valeur(), erreur))) return nlohmann::json(false);
  fs::remove(cible.valeur(), erreur);
  if (erreur) return Echec{"Suppression impossible : " + std::string(nom) + "."};
  return nlohmann::json(true);
}

namespace {

DossiersSauvegardeAuto& dossiers_du_systeme() {
  static DossiersSauvegardeAuto dossiers = [] {
    const auto defaut = plateforme::dossier_base_documents() / plateforme::chemin_utf8(descripteur::NOM_PRODUIT) /
                        plateforme::chemin_utf8(SOUS_DOSSIER_SAUVEGARDES_AUTO);
    const auto base = plateforme::dossier_donnees_locales();
    const auto liste = base ? *base / "KOVALI" / std::string(descripteur::IDENTIFIANT_APPLICATION) / "dossiers-sauvegardes-auto.json"
                            : fs::path();
    return DossiersSauvegardeAuto(liste, defaut);
  }();
  return dossiers;
}

template <typename F>
Gestionnaire dans_un_dossier(F faire) {
  return [faire](const nlohmann::json& a, WifiRuntime&) -> Resultat<nlohmann::json> {
    auto dossier = dossiers_du_systeme().trouver(a.at("dossier").get_ref<const std::string&>());
    if (!dossier.ok()) return dossier.echec();
    return faire(dossier.valeur(), a);
  };
}

const std::string& texte(const nlohmann::json& a, const char* nom) { return a.at(nom).get_ref<const std::string&>(); }

}  // namespace

void enregistrer_commandes_sauvegardes_auto(TableCommandes& table) {
  table.enregistrer({"sauvegardes_auto_dossiers", {}, [](const nlohmann::json&, WifiRuntime&) -> Resultat<nlohmann::json> {
                       nlohmann::json r = nlohmann::json::array();
                       for (const auto& d : dossiers_du_systeme().lister()) r.push_back(vers_json(d));
                       return r;
                     }});
  table.enregistrer({"sauvegardes_auto_ajouter_dossier",
                     {{"chemin", TypeArgument::texte}, {"libelle", TypeArgument::texte}},
                     [](const nlohmann::json& a, WifiRuntime&) -> Resultat<nlohmann::json> {
                       auto d = dossiers_du_systeme().ajouter(texte(a, "chemin"), texte(a, "libelle"));
                       if (!d.ok()) return d.echec();
                       return vers_json(d.valeur());
                     }});
  table.enregistrer({"sauvegardes_auto_retirer_dossier",
                     {{"chemin", TypeArgument::texte}},
                     [](const nlohmann::json& a, WifiRuntime&) -> Resultat<nlohmann::json> {
                       if (auto r = dossiers_du_systeme().retirer(texte(a, "chemin")); !r.ok()) return r.echec();
                       return nlohmann::json();
                     }});
  table.enregistrer({"sauvegardes_auto_ecrire",
                     {{"dossier", TypeArgument::texte}, {"nomFichier", TypeArgument::texte}, {"contenuBase64", TypeArgument::texte}},
                     dans_un_dossier([](const DossierAuto& d, const nlohmann::json& a) {
                       return ecrire_sauvegarde_auto(d, texte(a, "nomFichier"), texte(a, "contenuBase64"));
                     })});
  table.enregistrer({"sauvegardes_auto_lister",
                     {{"dossier", TypeArgument::texte}},
                     dans_un_dossier([](const DossierAuto& d, const nlohmann::json&) { return lister_sauvegardes_auto(d); })});
  table.enregistrer({"sauvegardes_auto_supprimer",
                     {{"dossier", TypeArgument::texte}, {"nomFichier", TypeArgument::texte}},
                     dans_un_dossier([](const DossierAuto& d, const nlohmann::json& a) {
                       return supprimer_sauvegarde_auto(d, texte(a, "nomFichier"));
                     })});
}

}  // namespace kovali::commandes
