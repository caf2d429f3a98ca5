#include "app/configuration.hpp"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "app/descripteur.hpp"
#include "platform/fil_pile.hpp"

namespace kovali {

ConfigurationApplication materialiser_configuration(TableActifs interface) {
  const auto accueil = resoudre_actif(interface, "/");
  if (!accueil || !est_html(*accueil)) {
    throw std::runtime_error(
        "l'interface embarquée est absente ou illisible : construisez-la (npx vite build) puis reconstruisez l'hôte.");
  }
  return {std::string(descripteur::TITRE_FENETRE), std::string(descripteur::POLITIQUE_SECURITE), interface};
}

ConfigurationApplication configuration_ou_arret() {
  std::optional<ConfigurationApplication> configuration;
  std::string erreur;
  const bool lance = plateforme::executer_avec_pile(PILE_CONFIGURATION, [&] {
    try {
      configuration = materialiser_configuration(table_interface_embarquee());
    } catch (const std::exception& e) {
      erreur = e.what();
    }
  });
  if (!lance) {
    std::cerr << ERREUR_FIL_CONFIGURATION << '\n';
    std::exit(1);
  }
  if (!configuration) {
    std::cerr << ERREUR_DEMARRAGE << " : " << erreur << '\n';
    std::exit(1);
  }
  return *configuration;
}

}  // namespace kovali
