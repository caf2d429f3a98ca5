// Where the window is a browser's, the host ends when that browser leaves the program's profile:
// the rule on a table of readings, the end of a real browser-mode loop (a save in hand still
// answered), and the profile's lock read from a Chromium-family browser.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "app/wifi_runtime.hpp"
#include "browser_mode/fin_fenetre.hpp"
#include "browser_mode/mode_navigateur.hpp"
#include "equipe_client.hpp"
#include "platform/profil_navigateur.hpp"

namespace kovali {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(FinFenetre, LaRegleAttendDAvoirVuLaFenetrePuisPlusieursLecturesFermees) {
  struct Cas {
    const char* nom;
    std::vector<bool> lectures;
    int fin;  // index of the reading that ends, -1: none
  };
  const std::vector<Cas> cas = {
      {"never seen open: Edge still starting", {false, false, false, false, false}, -1},
      {"open then closed three times", {true, true, false, false, false}, 4},
      {"closed a moment (a restart) then open again", {true, false, false, true, false, false}, -1},
      {"seen open late", {false, false, true, false, false, false}, 5},
  };
  for (const auto& c : cas) {
    navigateur::RegleFinFenetre regle(3);
    int fin = -1;
    for (std::size_t i = 0; i < c.lectures.size() && fin < 0; ++i) {
      if (regle.lire(c.lectures[i])) fin = static_cast<int>(i);
    }
    EXPECT_EQ(fin, c.fin) << c.nom;
  }
  // A second start asked for a new window: it is waited for again before anything ends.
  navigateur::RegleFinFenetre regle(2);
  EXPECT_FALSE(regle.lire(true));
  EXPECT_FALSE(regle.lire(false));
  regle.rouverte();
  EXPECT_FALSE(regle.lire(false));
  EXPECT_FALSE(regle.lire(false));
  EXPECT_FALSE(regle.lire(true));
  EXPECT_FALSE(regle.lire(false));
  EXPECT_TRUE(regle.lire(false));
}

TEST(FinFenetre, LaFermetureArreteLeModeNavigateurApresLesReponsesEnCours) {
  const std::uint16_t port = equipe::essai::port_libre();
  ASSERT_NE(port, 0);
  std::atomic<bool> commencee{false};
  commandes::TableCommandes table;
  table.enregistrer({"lente", {}, [&commencee](const nlohmann::json&, WifiRuntime&) {
                       commencee = true;
                       std::this_thread::sleep_for(400ms);
                       return Resultat<nlohmann::json>(nlohmann::json("écrit"));
                     }});
  WifiRuntime runtime;
  auto pret = navigateur::preparer_mode_navigateur(ConfigurationApplication{}, port, table, runtime);
  ASSERT_TRUE(pret.ok()) << pret.erreur();
  auto& mode = pret.valeur();
  const std::string jeton = mode.adresse.substr(mode.adresse.find("jeton=") + 6);

  std::atomic<bool> ouverte{true};
  std::atomic<int> lectures{0};
  navigateur::SurveillanceFenetre surveillance(
      [&] {
        ++lectures;
        return ouverte.load();
      },
      mode.en_marche, {.intervalle = 10ms, .lectures_fermee = 2});
  auto boucle = std::async(std::launch::async, [b = std::move(mode.boucle)]() mutable { equipe::executer_boucle(std::move(b)); });
  while (lectures.load() < 2) std::this_thread::sleep_for(5ms);

  const std::string corps = R"({"commande":"lente","arguments":{}})";
  const std::string requete = "POST /__hote/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/json\r\nX-Kovali-Jeton: " + jeton +
                              "\r\nConnection: close\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps;
  auto reponse = std::async(std::launch::async, [&] { return equipe::essai::echanger(port, requete); });
  while (!commencee.load()) std::this_thread::sleep_for(5ms);
  ouverte = false;  // the user closes the window while the save runs

  ASSERT_EQ(boucle.wait_for(20s), std::future_status::ready) << "the loop did not end";
  EXPECT_TRUE(surveillance.fenetre_fermee());
  EXPECT_FALSE(surveillance.rouvrir()) << "too late to show the window again";
  const auto [statut, recu] = equipe::essai::statut_et_corps(reponse.get());
  EXPECT_EQ(statut, 200);
  EXPECT_EQ(recu, R"({"ok":true,"resultat":"écrit"})");
  // Nothing listens any more.
  EXPECT_FALSE(equipe::essai::connecter(port, 500).valide());
}

class ProfilNavigateur : public testing::Test {
 protected:
  fs::path profil;
  void SetUp() override {
    profil = fs::temp_directory_path() / ("kovali-profil-" + std::to_string(::getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(profil);
    fs::create_directories(profil);
  }
  void TearDown() override { fs::remove_all(profil); }
  void lien(const std::string& cible) { fs::create_symlink(cible, profil / "SingletonLock"); }
};

TEST_F(ProfilNavigateur, LeVerrouDuProfilDitSiLeNavigateurTourne) {
  std::array<char, 256> machine{};
  ASSERT_EQ(::gethostname(machine.data(), machine.size() - 1), 0);
  EXPECT_FALSE(plateforme::navigateur_ouvert_sur(profil)) << "no lock";
  EXPECT_FALSE(plateforme::navigateur_ouvert_sur(profil / "absent")) << "no profile";

  // A process that has ended: its number is free (a killed browser leaves its lock behind).
  const pid_t fini = ::fork();
  if (fini == 0) ::_exit(0);
  ::waitpid(fini, nullptr, 0);
  struct Cas {
    std::string cible;
    bool ouvert;
  };
  const std::vector<Cas> cas = {
      {std::string(machine.data()) + "-" + std::to_string(::getpid()), true},
      {std::string(machine.data()) + "-" + std::to_string(fini), false},
      {"autre-machine-" + std::to_string(::getpid()), true},  // cannot be checked from here
      {std::string(machine.data()) + "-pasunnombre", false},
      {"sanstiret", false},
  };
  for (const auto& c : cas) {
    fs::remove(profil / "SingletonLock");
    lien(c.cible);
    EXPECT_EQ(plateforme::navigateur_ouvert_sur(profil), c.ouvert) << c.cible;
  }
}

TEST_F(ProfilNavigateur, LaPreparationNeTouchePasUnProfilExistant) {
  ASSERT_TRUE(plateforme::preparer_profil_navigateur(profil).ok());
  std::ifstream lu(profil / "Default" / "Preferences");
  const auto preferences = nlohmann::json::parse(lu);
  EXPECT_EQ(preferences["translate"]["enabled"], false);
  EXPECT_TRUE(fs::exists(profil / "First Run"));

  std::ofstream(profil / "Default" / "Preferences") << R"({"garde":1})";
  ASSERT_TRUE(plateforme::preparer_profil_navigateur(profil).ok());
  std::ifstream relu(profil / "Default" / "Preferences");
  EXPECT_EQ(nlohmann::json::parse(relu), nlohmann::json::parse(R"({"garde":1})"));
}

// The same family of browser as Edge, on a prepared profile: its lock is seen while it runs and
// not once it is gone, and it keeps the preferences it was given.
TEST_F(ProfilNavigateur, UnChromiumReelEstVuPuisNePlusEtreVu) {
  // Installed with the project's dependencies (the end-to-end tests use it too).
  const fs::path chromium = "/usr/bin/chromium";
  ASSERT_TRUE(fs::exists(chromium)) << "Chromium absent: scripts/install-deps installs it";
  ASSERT_TRUE(plateforme::preparer_profil_navigateur(profil).ok());
  const std::string dossier = "--user-data-dir=" + profil.string();
  const pid_t navigateur = ::fork();
  if (navigateur == 0) {
    ::setpgid(0, 0);  // its helpers go with it
    ::execl(chromium.c_str(), "chromium", "--headless", "--no-sandbox", "--disable-gpu", dossier.c_str(), "about:blank",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(navigateur, 0);
  bool vu = false;
  for (int i = 0; i < 300 && !vu; ++i) {
    vu = plateforme::navigateur_ouvert_sur(profil);
    if (!vu) std::this_thread::sleep_for(100ms);
  }
  ::kill(-navigateur, SIGKILL);
  ::waitpid(navigateur, nullptr, 0);
  EXPECT_TRUE(vu) << "the running browser's lock was never seen";
  EXPECT_FALSE(plateforme::navigateur_ouvert_sur(profil)) << "a killed browser still read as open";
  std::ifstream lu(profil / "Default" / "Preferences");
  const auto preferences = nlohmann::json::parse(lu, nullptr, false);
  ASSERT_FALSE(preferences.is_discarded());
  EXPECT_EQ(preferences["translate"]["enabled"], false);
}

}  // namespace
}  // namespace kovali
