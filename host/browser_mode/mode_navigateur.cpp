#include "browser_mode/mode_navigateur.hpp"

#include <cstdlib>
#include <iostream>

#include "browser_mode/serveur_navigateur.hpp"
#include "platform/aleatoire.hpp"

namespace kovali::navigateur {

namespace {

// KOVALI_JETON fixes the token for tests; otherwise 32 bytes from the system's random source.
std::string jeton_de_session() {
  if (const char* fixe = std::getenv("KOVALI_JETON"); fixe != nullptr && *fixe != '\0') return fixe;
  return plateforme::hex_aleatoire(32);
}

}  // namespace

Resultat<ModeNavigateurPret> preparer_mode_navigateur(const ConfigurationApplication& configuration, std::uint16_t port,
                                                      const commandes::TableCommandes& commandes, WifiRuntime& runtime) {
  EcouteLocale ecoute;
  if (auto ouverte = ecoute.ouvrir(port); !ouverte.ok()) return ouverte.echec();
  const std::string jeton = jeton_de_session();
  // The embedded table goes through the cache of decompressed bodies.
  const TableActifs table = configuration.interface;
  ResolveurInterface interface = table.data() == table_interface_embarquee().data()
                                     ? resolveur_interface_embarquee()
                                     : ResolveurInterface([table](std::string_view chemin) { return resoudre_actif(table, chemin); });
  auto aiguillage = std::make_shared<const Aiguillage>(ParametresAiguillage{port, jeton, std::move(interface), &commandes, &runtime});
  auto en_marche = std::make_shared<std::atomic<bool>>(true);
  auto preparee = equipe::preparer_boucle(ecoute.ceder(), en_marche, table_pont(std::move(aiguillage)), reglages_pont());
  if (!preparee.ok()) return preparee.echec();
  return ModeNavigateurPret{std::move(preparee).valeur(), "http://127.0.0.1:" + std::to_string(port) + "/?jeton=" + jeton,
                            std::move(en_marche)};
}

int lancer_mode_navigateur(const ConfigurationApplication& configuration, std::uint16_t port,
                           const commandes::TableCommandes& commandes, WifiRuntime& runtime,
                           const AdressePrete& pret) {
  auto prepare = preparer_mode_navigateur(configuration, port, commandes, runtime);
  if (!prepare.ok()) {
    std::cerr << prepare.erreur() << std::endl;
    return 3;
  }
  auto& mode = prepare.valeur();
  std::cout << "Adresse : " << mode.adresse << std::endl;
  if (pret) pret(mode.adresse);
  equipe::executer_boucle(std::move(mode.boucle));
  std::cerr << "Le serveur local s'est arrêté de façon inattendue." << std::endl;
  return 1;
}

}  // namespace kovali::navigateur
