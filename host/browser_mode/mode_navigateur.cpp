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

int lancer_mode_navigateur(const ConfigurationApplication& configuration, std::uint16_t port,
                           const commandes::TableCommandes& commandes, WifiRuntime& runtime,
                           const AdressePrete& pret) {
  EcouteLocale ecoute;
  if (auto ouverte = ecoute.ouvrir(port); !ouverte.ok()) {
    std::cerr << ouverte.erreur() << std::endl;
    return 3;
  }
  const std::string jeton = jeton_de_session();
  // The embedded table goes through the cache of decompressed bodies.
  const TableActifs table = configuration.interface;
  ResolveurInterface interface = table.data() == table_interface_embarquee().data()
                                     ? resolveur_interface_embarquee()
                                     : ResolveurInterface([table](std::string_view chemin) { return resoudre_actif(table, chemin); });
  auto aiguillage = std::make_shared<const Aiguillage>(ParametresAiguillage{port, jeton, std::move(interface), &commandes, &runtime});
  // Never cleared: the loop ends only when it fails.
  auto en_marche = std::make_shared<std::atomic<bool>>(true);
  auto preparee = equipe::preparer_boucle(ecoute.ceder(), en_marche, table_pont(std::move(aiguillage)), reglages_pont());
  if (!preparee.ok()) {
    std::cerr << preparee.erreur() << std::endl;
    return 3;
  }
  const std::string adresse = "http://127.0.0.1:" + std::to_string(port) + "/?jeton=" + jeton;
  std::cout << "Adresse : " << adresse << std::endl;
  if (pret) pret(adresse);
  equipe::executer_boucle(std::move(preparee).valeur());
  std::cerr << "Le serveur local s'est arrêté de façon inattendue." << std::endl;
  return 1;
}

}  // namespace kovali::navigateur
