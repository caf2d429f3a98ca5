// Start failures come back as results with their French message, and nothing says the server
// runs before its loop watches the listener.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/wifi_runtime.hpp"
#include "browser_mode/mode_navigateur.hpp"
#include "browser_mode/serveur_navigateur.hpp"
#include "equipe_client.hpp"
#include "team_server/ecouteur.hpp"

namespace kovali {
namespace {

TEST(Demarrage, UnPortDejaPrisEstUnEchecQuiLeDit) {
  const std::uint16_t port = equipe::essai::port_libre();
  ASSERT_NE(port, 0);
  navigateur::EcouteLocale premiere;
  ASSERT_TRUE(premiere.ouvrir(port).ok());

  WifiRuntime runtime;
  const commandes::TableCommandes table;
  const auto seconde = navigateur::preparer_mode_navigateur(ConfigurationApplication{}, port, table, runtime);
  ASSERT_FALSE(seconde.ok());
  EXPECT_TRUE(seconde.erreur().starts_with("Le port " + std::to_string(port) + " est déjà utilisé")) << seconde.erreur();
}

TEST(Demarrage, LeModeNavigateurPretDonneSonAdresse) {
  const std::uint16_t port = equipe::essai::port_libre();
  ASSERT_NE(port, 0);
  WifiRuntime runtime;
  const commandes::TableCommandes table;
  const auto pret = navigateur::preparer_mode_navigateur(ConfigurationApplication{}, port, table, runtime);
  ASSERT_TRUE(pret.ok()) << pret.erreur();
  EXPECT_TRUE(pret.valeur().adresse.starts_with("http://127.0.0.1:" + std::to_string(port) + "/?jeton="));
}

// A listener the loop cannot watch fails the preparation, not the loop once started: the
// caller hears it before anything says "running".
TEST(Demarrage, UneEcouteQueLaBoucleNePeutSurveillerEchoueALaPreparation) {
  auto running = std::make_shared<std::atomic<bool>>(false);
  const auto preparee = equipe::preparer_boucle(equipe::Prise{}, running, equipe::TableRoutes{});
  ASSERT_FALSE(preparee.ok());
  EXPECT_TRUE(preparee.erreur().starts_with("Impossible de surveiller les connexions Wi-Fi : ")) << preparee.erreur();
  EXPECT_FALSE(running->load());
}

}  // namespace
}  // namespace kovali
