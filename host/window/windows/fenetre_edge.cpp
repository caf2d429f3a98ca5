// The window on Windows: no web view can be embedded here, so the interface is served in
// browser mode on the fixed port (the port is part of the data's origin) and shown in Edge's
// application mode, or in the default browser when Edge is missing. One program per session: a
// second start asks the first to show its window again, and leaves. When the user closes Edge's
// window the program ends too, once the answers in hand are sent.
#include <iostream>
#include <optional>

#include "app/descripteur.hpp"
#include "browser_mode/fin_fenetre.hpp"
#include "browser_mode/mode_navigateur.hpp"
#include "browser_mode/serveur_navigateur.hpp"
#include "platform/donnees_locales.hpp"
#include "platform/dossiers.hpp"
#include "platform/fenetre_application.hpp"
#include "platform/instance_unique.hpp"
#include "platform/profil_navigateur.hpp"
#include "platform/sorties_programme.hpp"
#include "window/fenetre.hpp"

namespace kovali::fenetre {

namespace {

// Edge's own profile for the program, so IndexedDB stays in one place across starts.
std::filesystem::path profil_edge() {
  const auto base = plateforme::dossier_donnees_locales().value_or(plateforme::dossier_base_documents());
  return base / std::string(descripteur::IDENTIFIANT_APPLICATION) / "edge";
}

// True when Edge holds the window (it can then be watched).
bool ouvrir(const std::string& adresse) {
  const auto profil = profil_edge();
  if (auto pret = plateforme::preparer_profil_navigateur(profil); !pret.ok()) {
    std::cerr << "Profil de la fenêtre non préparé : " << pret.erreur() << std::endl;
  }
  const auto ouverture = plateforme::ouvrir_fenetre_application(adresse, profil);
  if (!ouverture.ouverture) {
    std::cerr << "Impossible d'ouvrir un navigateur (" << ouverture.erreur
              << ") : ouvrez l'adresse ci-dessus vous-même." << std::endl;
    return false;
  }
  if (*ouverture.ouverture == plateforme::Ouverture::navigateur_par_defaut) {
    std::cout << "Microsoft Edge est introuvable : KOVALI s'ouvre dans le navigateur par défaut." << std::endl;
    return false;
  }
  return true;
}

}  // namespace

void quitter() {}

int lancer_fenetre(const ConfigurationApplication& configuration, const commandes::TableCommandes& commandes,
                   WifiRuntime& runtime, int, char**, ApresChargement) {
  // Declared before the instance: its listener, which reads it, stops first.
  std::optional<navigateur::SurveillanceFenetre> surveillance;
  plateforme::InstanceUnique instance;
  if (instance.seconde()) {
    // The first start shows its window; this one has nothing more to do.
    if (instance.demander_affichage()) return 0;
    std::cerr << "KOVALI Moziba Pro est déjà ouvert, mais sa fenêtre n'a pas pu être montrée." << std::endl;
    return 3;
  }
  auto prepare = navigateur::preparer_mode_navigateur(configuration, navigateur::PORT_NAVIGATEUR_DEFAUT, commandes, runtime);
  if (!prepare.ok()) {
    std::cerr << prepare.erreur() << std::endl;
    return 3;
  }
  auto& mode = prepare.valeur();
  std::cout << "Adresse : " << mode.adresse << std::endl;
  plateforme::demarrage_reussi();
  // A window in the default browser cannot be watched: the program then runs until the session ends.
  if (ouvrir(mode.adresse)) {
    surveillance.emplace([profil = profil_edge()] { return plateforme::navigateur_ouvert_sur(profil); }, mode.en_marche);
  }
  instance.ecouter([adresse = mode.adresse, &surveillance] {
    std::cout << "Fenêtre demandée par un second lancement." << std::endl;
    if (surveillance && !surveillance->rouvrir()) {
      std::cout << "KOVALI se ferme : la fenêtre n'est pas rouverte." << std::endl;
      return;
    }
    ouvrir(adresse);
  });
  equipe::executer_boucle(std::move(mode.boucle));
  if (surveillance && surveillance->fenetre_fermee()) {
    std::cout << "Fenêtre fermée : KOVALI s'arrête." << std::endl;
    return 0;
  }
  std::cerr << "Le serveur local s'est arrêté de façon inattendue." << std::endl;
  return 1;
}

}  // namespace kovali::fenetre
