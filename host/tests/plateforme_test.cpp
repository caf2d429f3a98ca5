// The platform layer as both systems see it: folders under a user name that is neither ASCII
// nor Latin-1, atomic replacement, and text crossing the OS boundary intact.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "commands/services_fichiers.hpp"
#include "environnement_essai.hpp"
#include "platform/aleatoire.hpp"
#include "platform/donnees_locales.hpp"
#include "platform/dossiers.hpp"
#include "platform/fichiers.hpp"
#include "platform/instance_unique.hpp"
#include "platform/lancement.hpp"
#include "platform/profil_navigateur.hpp"
#include "platform/texte_systeme.hpp"

namespace fs = std::filesystem;
namespace pf = kovali::plateforme;
using kovali::essai::definir_variable;
using kovali::essai::retirer_variable;

namespace {

const std::string UTILISATRICE = "Amélie Łoś";

std::string lire(const fs::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  std::ostringstream c;
  c << flux.rdbuf();
  return c.str();
}

// A profile folder named after a user with accented and non-Latin-1 letters.
class ProfilAccentue : public testing::Test {
 protected:
  fs::path racine;
  fs::path profil;

  void SetUp() override {
    racine = fs::temp_directory_path() / ("kovali-plateforme-" + pf::hex_aleatoire(6));
    profil = racine / pf::chemin_utf8(UTILISATRICE);
    fs::create_directories(profil);
    definir_variable("USERPROFILE", pf::texte_utf8(profil));
    definir_variable("LOCALAPPDATA", pf::texte_utf8(profil / "AppData" / "Local"));
  }
  void TearDown() override {
    retirer_variable("USERPROFILE");
    retirer_variable("LOCALAPPDATA");
    std::error_code e;
    fs::remove_all(racine, e);
  }
};

TEST_F(ProfilAccentue, LesDossiersGardentLeNomDeLUtilisatrice) {
  EXPECT_EQ(pf::dossier_base_documents(), profil / "Documents");
  EXPECT_EQ(pf::dossier_donnees_locales(), profil / "AppData" / "Local");
  EXPECT_NE(pf::texte_utf8(pf::dossier_base_documents()).find(UTILISATRICE), std::string::npos);

  retirer_variable("USERPROFILE");
  EXPECT_EQ(pf::dossier_base_documents(), profil / "AppData" / "Local") << "LOCALAPPDATA when USERPROFILE is unset";
}

TEST_F(ProfilAccentue, UnDocumentEnregistreArriveSousSesDocuments) {
  const auto r = kovali::commandes::enregistrer_fichier_local({"KOVALI Moziba Pro", "Reçu n°12.pdf", "TWE=", false},
                                                              pf::dossier_base_documents(),
                                                              [](std::string_view) { return kovali::Resultat<void>(); });
  ASSERT_TRUE(r.ok()) << r.erreur();
  const fs::path attendu = profil / "Documents" / "KOVALI Moziba Pro" / kovali::plateforme::chemin_utf8("Reçu n°12.pdf");
  EXPECT_EQ(r.valeur(), pf::texte_utf8(attendu)) << "the returned path is UTF-8, names intact";
  EXPECT_EQ(lire(attendu), "Ma");
}

TEST_F(ProfilAccentue, LEcritureRemplaceToutEtNeLaisseAucunTemporaire) {
  const fs::path cible = profil / pf::chemin_utf8("état Łódź.json");
  ASSERT_TRUE(pf::ecrire_fichier_remplacant(cible, std::string(10000, 'a')).ok());
  ASSERT_TRUE(pf::ecrire_fichier_remplacant(cible, "court").ok());
  EXPECT_EQ(lire(cible), "court") << "the second write replaces the whole first one";
  ASSERT_TRUE(pf::ecrire_fichier_remplacant(cible, "", true).ok());
  EXPECT_EQ(lire(cible), "");

  int fichiers = 0;
  for (const auto& entree : fs::directory_iterator(profil)) fichiers += entree.is_regular_file() ? 1 : 0;
  EXPECT_EQ(fichiers, 1) << "no temporary file is left beside the target";
}

TEST_F(ProfilAccentue, UneEcritureImpossibleLaisseLAncienFichierEtDitPourquoi) {
  const fs::path cible = profil / "garde.pdf";
  ASSERT_TRUE(pf::ecrire_fichier_remplacant(cible, "ancien").ok());
  ASSERT_TRUE(pf::ecrire_fichier_remplacant(profil / "absent" / "sous" / "x.pdf", "neuf").ok());
  EXPECT_EQ(lire(profil / "absent" / "sous" / "x.pdf"), "neuf") << "missing folders are created";
  // A folder where the file should be: the rename fails, the old content and the folder stay.
  fs::create_directories(profil / "dossier.pdf" / "dedans");
  EXPECT_FALSE(pf::ecrire_fichier_remplacant(profil / "dossier.pdf", "neuf").ok());
  EXPECT_TRUE(fs::is_directory(profil / "dossier.pdf"));
  EXPECT_EQ(lire(cible), "ancien");
}

TEST(TexteSysteme, LesNomsTraversentLeSystemeSansPerte) {
  for (const std::string texte : {"Amélie Łoś", "Документы", "Reçu n°12 – 😀.pdf", "a b"}) {
    EXPECT_EQ(pf::texte_utf8(pf::chemin_utf8(texte)), texte);
#ifdef _WIN32
    EXPECT_EQ(pf::depuis_utf16(pf::vers_utf16(texte)), texte);
#endif
  }
#ifdef _WIN32
  EXPECT_EQ(pf::vers_utf16("Łoś 😀"), std::wstring(L"\u0141o\u015B \U0001F600"));
#endif
}

TEST(Aleatoire, DesOctetsDuSystemeEnHexadecimal) {
  const std::string a = pf::hex_aleatoire(32), b = pf::hex_aleatoire(32);
  EXPECT_EQ(a.size(), 64U);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

#ifdef _WIN32
// Each argument must come back unchanged through CommandLineToArgvW in the started program.
TEST(LigneDeCommande, ChaqueArgumentEstCiteSelonLesReglesDeWindows) {
  const struct {
    std::string argument;
    std::wstring attendu;
  } cas[] = {
      {"--app=http://127.0.0.1:47819/?jeton=ab&x=1", L"--app=http://127.0.0.1:47819/?jeton=ab&x=1"},
      {"C:\\Users\\Amélie Łoś\\AppData", L"\"C:\\Users\\Amélie Łoś\\AppData\""},
      {"dossier avec fin\\", L"\"dossier avec fin\\\\\""},
      {"dit \"bonjour\"", L"\"dit \\\"bonjour\\\"\""},
      {"", L"\"\""},
  };
  for (const auto& c : cas) EXPECT_EQ(pf::argument_ligne_commande(c.argument), c.attendu) << c.argument;
}

// A later start finds the first, and its request reaches the first's listener, once per request.
TEST(InstanceUnique, UnSecondLancementDemandeLaFenetreAuPremier) {
  pf::InstanceUnique premiere;
  ASSERT_FALSE(premiere.seconde());
  std::mutex verrou;
  std::condition_variable signal;
  int demandes = 0;
  premiere.ecouter([&] {
    std::lock_guard garde(verrou);
    ++demandes;
    signal.notify_all();
  });
  for (int attendu = 1; attendu <= 2; ++attendu) {
    pf::InstanceUnique seconde;
    ASSERT_TRUE(seconde.seconde());
    ASSERT_TRUE(seconde.demander_affichage());
    std::unique_lock attente(verrou);
    ASSERT_TRUE(signal.wait_for(attente, std::chrono::seconds(10), [&] { return demandes == attendu; }));
  }
}
#else
TEST(InstanceUnique, ChaqueLancementEstLePremierHorsDeWindows) {
  pf::InstanceUnique a, b;
  EXPECT_FALSE(a.seconde());
  EXPECT_FALSE(b.seconde());
  EXPECT_FALSE(b.demander_affichage());
}
#endif

#ifdef _WIN32
// Edge keeps its profile's lock file open, unshared for writing, while it runs; a file left behind
// by a browser that was killed opens freely.
TEST(ProfilNavigateur, LeFichierVerrouTenuDitLeNavigateurOuvert) {
  const auto profil = fs::temp_directory_path() / "kovali-profil-verrou";
  fs::remove_all(profil);
  fs::create_directories(profil);
  EXPECT_FALSE(pf::navigateur_ouvert_sur(profil));
  HANDLE tenu = CreateFileW((profil / L"lockfile").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(tenu, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(pf::navigateur_ouvert_sur(profil));
  CloseHandle(tenu);
  EXPECT_FALSE(pf::navigateur_ouvert_sur(profil));
  fs::remove_all(profil);
}
#endif

}  // namespace
