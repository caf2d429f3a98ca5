// The window on Windows: no web view can be embedded here, so the interface is served in
// browser mode on the fixed port (the port is part of the data's origin) and shown in Edge's
// application mode, or in the default browser when Edge is missing. One program per session: a
// second start asks the first to show its window again, and leaves.
#include <iostream>

#include "app/descripteur.hpp"
#include "browser_mode/mode_navigateur.hpp"
#include "browser_mode/serveur_navigateur.hpp"
#include "platform/donnees_locales.hpp"
#include "platform/dossiers.hpp"
#include "platform/fenetre_application.hpp"
#include "platform/instance_unique.hpp"
#include "platform/sorties_programme.hpp"
#include "window/fenetre.hpp"

namespace kovali::fenetre {

namespace {

// Edge's own profile for the program, so IndexedDB stays in one place across starts.
std::filesystem::path profil_edge() {
  const auto base = plateforme::dossier_donnees_locales().value_or(plateforme::dossier_base_documents());
  return base / std::string(descripteur::IDENTIFIANT_APPLICATION) / "edge";
}

void ouvrir(const std::string& adresse) {
  const auto ouverture = plateforme::ouvrir_fenetre_application(adresse, profil_edge());
  if (!ouverture.ouverture) {
    std::cerr << "Impossible d'ouvrir un navigateur (" << ouverture.erreur
              << ") : ouvrez l'adresse ci-dessus vous-même." << std::endl;
  } else if (*ouverture.ouverture == plateforme::Ouverture::navigateur_par_defaut) {
    std::cout << "Microsoft Edge est introuvable : KOVALI s'ouvre dans le navigateur par défaut." << std::endl;
  }
}

}  // namespace

void quitter() {}

int lancer_fenetre(const ConfigurationApplication& configuration, const commandes::TableCommandes& commandes,
                   WifiRuntime& runtime, int, char**, ApresChargement) {
  plateforme::InstanceUnique instance;
  if (instance.seconde()) {
    // The first start shows its window; this one has nothing more to do.
    if (instance.demander_affichage()) return 0;
    std::cerr << "KOVALI Moziba Pro est déjà ouvert, mais sa fenêtre n'a pas pu être montrée." << std::endl;
    return 3;
  }
  return navigateur::lancer_mode_navigateur(
      configuration, navigateur::PORT_NAVIGATEUR_DEFAUT, commandes, runtime, [&instance](const std::string& adresse) {
        plateforme::demarrage_reussi();
        ouvrir(adresse);
        instance.ecouter([adresse] {
          std::cout << "Fenêtre demandée par un second lancement." << std::endl;
          ouvrir(adresse);
        });
      });
}

}  // namespace kovali::fenetre
