#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/aleatoire.hpp"
#include "platform/sorties_programme.hpp"

namespace {

namespace fs = std::filesystem;
namespace pf = kovali::plateforme;

TEST(MemoireMessages, ToutPasseEtLaDerniereLigneResteEnMemoire) {
  const struct {
    std::string ecrit;
    std::string dernier;
  } cas[] = {
      {"", ""},
      {"Le port 47819 est déjà utilisé.\n", "Le port 47819 est déjà utilisé."},
      {"première\nseconde\n", "seconde"},
      {"première\r\n\r\n", "première"},
      {"entière\nsans fin de ligne", "sans fin de ligne"},
      {std::string(3000, 'x') + "\n", std::string(1024, 'x')},
  };
  for (const auto& c : cas) {
    std::ostringstream suite;
    pf::MemoireMessages memoire(suite.rdbuf());
    std::ostream flux(&memoire);
    flux << c.ecrit << std::flush;
    EXPECT_EQ(suite.str(), c.ecrit);
    EXPECT_EQ(memoire.dernier(), c.dernier) << c.ecrit.substr(0, 40);
  }
}

TEST(JournalDuProgramme, PasseSaTailleIlDevientLAncienEtLePrecedentDisparait) {
  const fs::path dossier = fs::temp_directory_path() / ("kovali-journal-" + pf::hex_aleatoire(6));
  fs::create_directories(dossier);
  const auto ecrire = [](const fs::path& p, const std::string& texte) { std::ofstream(p, std::ios::binary) << texte; };
  const auto lire = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const fs::path journal = dossier / "kovali.log", ancien = dossier / "kovali.log.1";

  ecrire(journal, "court");
  pf::tourner_journal(journal, 10);
  EXPECT_EQ(lire(journal), "court");
  EXPECT_FALSE(fs::exists(ancien));

  ecrire(ancien, "très ancien");
  ecrire(journal, "bien plus long que dix");
  pf::tourner_journal(journal, 10);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(lire(ancien), "bien plus long que dix");

  pf::tourner_journal(dossier / "absent.log", 10);  // nothing to do, nothing thrown
  fs::remove_all(dossier);
}

TEST(EchecAuDemarrage, LaBoiteDeMessageSeulementQuandPersonneNeLitLaSortie) {
  const struct {
    pf::Destination destination;
    bool demarre;
    std::string message;
    bool montre;
  } cas[] = {
      {pf::Destination::journal, false, "Le port 47819 est déjà utilisé.", true},
      {pf::Destination::journal, true, "Le serveur local s'est arrêté.", false},
      {pf::Destination::journal, false, "", false},
      {pf::Destination::console, false, "Le port 47819 est déjà utilisé.", false},
      {pf::Destination::redirection, false, "Le port 47819 est déjà utilisé.", false},
  };
  for (const auto& c : cas) {
    std::vector<std::string> montres;
    const bool montre = pf::avertir_si_personne_ne_lit(c.destination, c.demarre, c.message,
                                                       [&](std::string_view m) { montres.emplace_back(m); });
    EXPECT_EQ(montre, c.montre) << c.message;
    EXPECT_EQ(montres, c.montre ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.message;
  }
}

}  // namespace
