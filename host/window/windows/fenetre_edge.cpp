// The window on Windows: no web view can be embedded here, so the interface is served in
// browser mode on the fixed port (the port is part of the data's origin) and shown in Edge's
// application mode, or in the default browser when Edge is missing.
#include <iostream>

#include "app/descripteur.hpp"
#include "browser_mode/mode_navigateur.hpp"
#include "browser_mode/serveur_navigateur.hpp"
#include "platform/donnees_locales.hpp"
#include "platform/dossiers.hpp"
#include "platform/fenetre_application.hpp"
#include "window/fenetre.hpp"

namespace kovali::fenetre {

namespace {

// Edge's own profile for the program, so IndexedDB stays in one place across starts.
std::filesystem::path profil_edge() {
  const auto base = plateforme::dossier_donnees_locales().value_or(plateforme::dossier_base_documents());
  return base / std::string(descripteur::IDENTIFIANT_APPLICATION) / "edge";
}

}  // namespace

void quitter() {}

int lancer_fenetre(const ConfigurationApplication& configuration, const commandes::TableCommandes& commandes,
                   WifiRuntime& runtime, int, char**, ApresChargement) {
  return navigateur::lancer_mode_navigateur(
      configuration, navigateur::PORT_NAVIGATEUR_DEFAUT, commandes, runtime, [](const std::string& adresse) {
        const auto ouverture = plateforme::ouvrir_fenetre_application(adresse, profil_edge());
        if (!ouverture.ouverture) {
          std::cerr << "Impossible d'ouvrir un navigateur (" << ouverture.erreur
                    << ") : ouvrez l'adresse ci-dessus vous-même." << std::endl;
        } else if (*ouverture.ouverture == plateforme::Ouverture::navigateur_par_defaut) {
          std::cout << "Microsoft Edge est introuvable : KOVALI s'ouvre dans le navigateur par défaut. "
                       "Gardez cette fenêtre ouverte pendant que vous travaillez."
                    << std::endl;
        }
      });
}

}  // namespace kovali::fenetre
