#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/services_fichiers.hpp"
#include "platform/dossiers.hpp"
#include "platform/lancement.hpp"
#include "platform/texte_systeme.hpp"

namespace fs = std::filesystem;
using kovali::commandes::DemandeEnregistrement;

namespace {

std::string lire(const fs::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  std::ostringstream c;
  c << flux.rdbuf();
  return c.str();
}

// A temporary user profile, as the tests' USERPROFILE; the opener only records its targets.
class Enregistrement : public testing::Test {
 protected:
  fs::path profil;
  std::vector<std::string> ouverts;
  kovali::commandes::Ouvreur ouvreur = [this](std::string_view cible) {
    ouverts.emplace_back(cible);
    return kovali::Resultat<void>();
  };

  void SetUp() override {
    profil = fs::temp_directory_path() / ("kovali-test-" + std::to_string(::getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(profil);
    fs::create_directories(profil);
    ::setenv("USERPROFILE", profil.c_str(), 1);
    ::unsetenv("LOCALAPPDATA");
  }
  void TearDown() override {
    ::unsetenv("USERPROFILE");
    fs::remove_all(profil);
  }

  kovali::Resultat<nlohmann::json> enregistrer(std::string_view dossier, std::string_view nom, std::string_view base64, bool ouvrir = false) {
    return kovali::commandes::enregistrer_fichier_local(DemandeEnregistrement{dossier, nom, base64, ouvrir},
                                                        kovali::plateforme::dossier_base_documents(), ouvreur);
  }
};

TEST_F(Enregistrement, CreeLesDossiersEtRendLeCheminComplet) {
  const auto r = enregistrer("KOVALI Moziba Pro", "Reçu n°12.pdf", "TWE=");
  ASSERT_TRUE(r.ok()) << r.erreur();
  const fs::path attendu = profil / "Documents" / "KOVALI Moziba Pro" / kovali::plateforme::chemin_utf8("Reçu n°12.pdf");
  EXPECT_EQ(r.valeur(), attendu.string());
  EXPECT_EQ(lire(attendu), "Ma");
  EXPECT_TRUE(ouverts.empty());
  // no temporary file left behind
  EXPECT_EQ(std::distance(fs::directory_iterator(attendu.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(Enregistrement, NettoieDossierEtNomAvecLeursReplis) {
  const auto r = enregistrer("..", "../secret.pdf", "TWE");
  ASSERT_TRUE(r.ok()) << r.erreur();
  EXPECT_EQ(r.valeur(), (profil / "Documents" / "KOVALI" / "_secret.pdf").string());
  const auto r2 = enregistrer("", "a..b.pdf", "");
  ASSERT_TRUE(r2.ok()) << r2.erreur();
  EXPECT_EQ(r2.valeur(), (profil / "Documents" / "KOVALI" / "document-kovali.pdf").string());
}

TEST_F(Enregistrement, UnContenuVideDonneUnFichierVide) {
  const auto r = enregistrer("KOVALI", "vide.pdf", " \n");
  ASSERT_TRUE(r.ok()) << r.erreur();
  EXPECT_TRUE(fs::exists(r.valeur().get<std::string>()));
  EXPECT_EQ(fs::file_size(r.valeur().get<std::string>()), 0u);
}

TEST_F(Enregistrement, RemplaceEntierementUnFichierDuMemeNom) {
  ASSERT_TRUE(enregistrer("KOVALI", "recu.pdf", "TG9uZ3VlIHZlcnNpb24gcHLDqWPDqWRlbnRl").ok());
  const auto r = enregistrer("KOVALI", "recu.pdf", "TWE=");
  ASSERT_TRUE(r.ok()) << r.erreur();
  EXPECT_EQ(lire(r.valeur().get<std::string>()), "Ma");
}

TEST_F(Enregistrement, Base64InvalideNEcritRien) {
  const auto r = enregistrer("KOVALI", "recu.pdf", "TWE*");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.erreur(), "Caractère base64 invalide");
  EXPECT_FALSE(fs::exists(profil / "Documents"));
}

TEST_F(Enregistrement, DossierImpossibleACreer) {
  std::ofstream(profil / "Documents") << "un fichier à la place du dossier";
  const auto r = enregistrer("KOVALI", "recu.pdf", "TWE=");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.erreur().rfind("Création dossier impossible : ", 0), 0u) << r.erreur();
  EXPECT_GT(r.erreur().size(), std::string("Création dossier impossible : ").size());
}

TEST_F(Enregistrement, FichierImpossibleAEcrireLaisseLeDossierCree) {
  fs::create_directories(profil / "Documents" / "KOVALI" / "recu.pdf" / "occupe");
  const auto r = enregistrer("KOVALI", "recu.pdf", "TWE=");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.erreur().rfind("Écriture fichier impossible : ", 0), 0u) << r.erreur();
  EXPECT_GT(r.erreur().size(), std::string("Écriture fichier impossible : ").size());
  EXPECT_TRUE(fs::is_directory(profil / "Documents" / "KOVALI" / "recu.pdf" / "occupe"));
  EXPECT_EQ(std::distance(fs::directory_iterator(profil / "Documents" / "KOVALI"), fs::directory_iterator()), 1);
}

TEST_F(Enregistrement, OuvreLeFichierSurDemandeEtIgnoreUnEchecDOuverture) {
  const auto r = enregistrer("KOVALI", "recu.pdf", "TWE=", true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(ouverts, std::vector<std::string>{r.valeur().get<std::string>()});
  ouvreur = [](std::string_view) -> kovali::Resultat<void> { return kovali::Echec{"No such file or directory"}; };
  const auto r2 = enregistrer("KOVALI", "recu2.pdf", "TWE=", true);
  EXPECT_TRUE(r2.ok());
  EXPECT_TRUE(fs::exists(r2.valeur().get<std::string>()));
}

TEST(DossierBase, SuitUserprofilePuisLocalappdataPuisLesDossiersLinux) {
  ::setenv("USERPROFILE", "/profil", 1);
  ::setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(kovali::plateforme::dossier_base_documents(), fs::path("/profil/Documents"));
  ::unsetenv("USERPROFILE");
  EXPECT_EQ(kovali::plateforme::dossier_base_documents(), fs::path("/local"));
  ::unsetenv("LOCALAPPDATA");
  const fs::path maison = fs::temp_directory_path() / ("kovali-maison-" + std::to_string(::getpid()));
  fs::create_directories(maison / ".config");
  ::setenv("HOME", maison.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(kovali::plateforme::dossier_base_documents(), maison / "Documents");
  std::ofstream(maison / ".config" / "user-dirs.dirs") << "# xdg\nXDG_DOCUMENTS_DIR=\"$HOME/Mes documents\"\n";
  EXPECT_EQ(kovali::plateforme::dossier_base_documents(), maison / "Mes documents");
  fs::remove_all(maison);
}

TEST(LienExterne, SeulLePrefixeExactDeWhatsappEstOuvert) {
  const std::vector<std::pair<std::string_view, bool>> cas = {
      {"https://wa.me/242060000000?text=Bonjour%20%26%20merci", true},
      {"https://wa.me/", true},
      {"HTTPS://wa.me/242060000000", false},
      {"https://WA.ME/242060000000", false},
      {"http://wa.me/242060000000", false},
      {"https://wa.me", false},
      {"https://wa.me.exemple.com/", false},
      {" https://wa.me/1", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& [url, autorisee] : cas) {
    std::vector<std::string> ouverts;
    const auto r = kovali::commandes::ouvrir_url_externe(url, [&](std::string_view cible) {
      ouverts.emplace_back(cible);
      return kovali::Resultat<void>();
    });
    EXPECT_EQ(r.ok(), autorisee) << url;
    if (autorisee) {
      EXPECT_EQ(ouverts, std::vector<std::string>{std::string(url)});
      EXPECT_TRUE(r.valeur().is_null());
    } else {
      EXPECT_TRUE(ouverts.empty()) << url;
      EXPECT_EQ(r.erreur(), kovali::commandes::REFUS_URL_EXTERNE);
    }
  }
}

TEST(LienExterne, UnEchecDeLancementEstRapporte) {
  const auto r = kovali::commandes::ouvrir_url_externe(
      "https://wa.me/1", [](std::string_view) -> kovali::Resultat<void> { return kovali::Echec{"No such file or directory"}; });
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.erreur(), "Ouverture externe impossible : No such file or directory");
}

TEST(Lancement, PasseLaCibleCommeSeulArgumentSansShell) {
  const fs::path temoin = fs::temp_directory_path() / ("kovali-lance-" + std::to_string(::getpid()));
  fs::remove(temoin);
  // A shell would cut the text at "&" and ";"; touch must instead receive it as one file name.
  const std::string cible = temoin.string() + "&echo x;echo y|z";
  ASSERT_TRUE(kovali::plateforme::lancer_detache("touch", cible).ok());
  for (int i = 0; i < 200 && !fs::exists(cible); ++i) ::usleep(10000);
  EXPECT_TRUE(fs::exists(cible));
  EXPECT_FALSE(fs::exists(temoin));
  fs::remove(cible);
  EXPECT_EQ(kovali::plateforme::lancer_detache("programme-kovali-inexistant", "x").erreur(), "No such file or directory");
}

}  // namespace
