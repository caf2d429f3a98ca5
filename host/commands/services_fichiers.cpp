#include "commands/services_fichiers.hpp"

#include "commands/base64.hpp"
#include "commands/nettoyer_nom.hpp"
#include "platform/dossiers.hpp"
#include "platform/fichiers.hpp"
#include "platform/lancement.hpp"
#include "platform/texte_systeme.hpp"

namespace kovali::commandes {

Resultat<nlohmann::json> enregistrer_fichier_local(const DemandeEnregistrement& demande, const std::filesystem::path& base,
                                   const Ouvreur& ouvrir) {
  const std::string dossier = nettoyer_nom(demande.dossier_app, REPLI_DOSSIER_APP);
  const std::string fichier = nettoyer_nom_fichier(demande.nom_fichier, REPLI_NOM_FICHIER);
  const auto octets = decoder_base64(demande.contenu_base64);
  if (!octets) return Echec{std::string(ERREUR_BASE64)};

  // Names are UTF-8: on Windows a path built from a narrow string would read them in the ANSI code page.
  const auto cible_dossier = base / plateforme::chemin_utf8(dossier);
  if (auto cree = plateforme::creer_dossiers_durables(cible_dossier); !cree.ok()) {
    return Echec{"Création dossier impossible : " + cree.erreur()};
  }

  const auto cible = cible_dossier / plateforme::chemin_utf8(fichier);
  if (auto ecrit = plateforme::ecrire_fichier_remplacant(cible, *octets); !ecrit.ok()) {
    return Echec{"Écriture fichier impossible : " + ecrit.erreur()};
  }
  // The document is saved; a viewer that will not start does not undo that.
  const std::string chemin = plateforme::texte_utf8(cible);
  if (demande.ouvrir_apres) (void)ouvrir(chemin);
  return nlohmann::json(chemin);
}

bool url_externe_autorisee(std::string_view url) { return url.substr(0, PREFIXE_WHATSAPP.size()) == PREFIXE_WHATSAPP; }

Resultat<nlohmann::json> ouvrir_url_externe(std::string_view url, const Ouvreur& ouvrir) {
  if (!url_externe_autorisee(url)) return Echec{std::string(REFUS_URL_EXTERNE)};
  if (auto ouvert = ouvrir(url); !ouvert.ok()) return Echec{"Ouverture externe impossible : " + ouvert.erreur()};
  return nlohmann::json();
}

void enregistrer_commandes_fichiers(TableCommandes& table) {
  table.enregistrer({"enregistrer_fichier_local",
                     {{"dossierApp", TypeArgument::texte},
                      {"nomFichier", TypeArgument::texte},
                      {"contenuBase64", TypeArgument::texte},
                      {"ouvrirApres", TypeArgument::booleen}},
                     [](const nlohmann::json& a, WifiRuntime&) {
                       const auto& dossier = a.at("dossierApp").get_ref<const std::string&>();
                       const auto& nom = a.at("nomFichier").get_ref<const std::string&>();
                       const auto& contenu = a.at("contenuBase64").get_ref<const std::string&>();
                       return enregistrer_fichier_local({dossier, nom, contenu, a.at("ouvrirApres").get<bool>()},
                                                        plateforme::dossier_base_documents(),
                                                        plateforme::ouvrir_avec_le_systeme);
                     }});
  table.enregistrer({"ouvrir_url_externe",
                     {{"url", TypeArgument::texte}},
                     [](const nlohmann::json& a, WifiRuntime&) {
                       return ouvrir_url_externe(a.at("url").get_ref<const std::string&>(),
                                                 plateforme::ouvrir_avec_le_systeme);
                     }});
}

}  // namespace kovali::commandes
