#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commands/sauvegardes_auto.hpp"

namespace fs = std::filesystem;
using namespace kovali::commandes;

namespace {

const std::string NOM = "Sauvegarde automatique KOVALI 2026-12-14 08h15m42s.kovali-scellee.json";

TEST(SauvegardesAutoNoms, SeulUnNomSimpleDeLaBonneExtensionPasse) {
  struct Cas {
    std::string nom;
    bool valide;
  };
  const Cas cas[] = {
      {NOM, true},
      {"a.kovali-scellee.json", true},
      {".kovali-scellee.json", false},               // nothing before the extension
      {"../" + NOM, false},                          // climbs out
      {"..\\" + NOM, false},                         // climbs out on Windows
      {"sous/" + NOM, false},                        // goes down
      {"/etc/" + NOM, false},                        // absolute
      {"C:" + NOM, false},                           // a drive
      {"a..b.kovali-scellee.json", false},           // dots that read as a parent
      {"Sauvegarde.kovali.json", false},             // a manual backup: not ours to remove
      {"notes.txt", false},
      {std::string("a\0b.kovali-scellee.json", 23), false},  // a NUL cuts the name short
      {"a\nb.kovali-scellee.json", false},
      {" a.kovali-scellee.json", false},
      {std::string(190, 'a') + ".kovali-scellee.json", false},  // too long for some systems
  };
  for (const auto& c : cas) EXPECT_EQ(nom_sauvegarde_auto_valide(c.nom), c.valide) << c.nom;
}

TEST(SauvegardesAutoNoms, LeCheminResteDansLeDossier) {
  const fs::path dossier = "/media/cle";
  const auto bon = chemin_dans_dossier(dossier, NOM);
  ASSERT_TRUE(bon.ok());
  EXPECT_EQ(bon.valeur().parent_path(), dossier);
  const auto mauvais = chemin_dans_dossier(dossier, "../../home/x.kovali-scellee.json");
  ASSERT_FALSE(mauvais.ok());
  EXPECT_EQ(mauvais.erreur(), "Nom de sauvegarde automatique refusé : « ../../home/x.kovali-scellee.json ».");
}

// A temporary profile: the default folder under it, another folder beside, the list in a file.
class DossiersAuto : public testing::Test {
 protected:
  fs::path racine, defaut, cle, liste;

  void SetUp() override {
    racine = fs::temp_directory_path() / ("kovali-auto-" + std::to_string(::getpid()) + "-" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(racine);
    defaut = racine / "Documents" / "KOVALI Moziba Pro" / "Sauvegardes automatiques";
    cle = racine / "cle";
    liste = racine / "etat" / "dossiers.json";
    fs::create_directories(cle);
    fs::create_directories(liste.parent_path());
  }
  void TearDown() override {
    std::error_code e;
    fs::permissions(cle, fs::perms::owner_all, e);
    fs::remove_all(racine);
  }
};

TEST_F(DossiersAuto, LeDefautVientToujoursEnPremierEtLaListeSurvitAuRedemarrage) {
  {
    DossiersSauvegardeAuto dossiers(liste, defaut);
    const auto ajoute = dossiers.ajouter(cle.string(), "Clé USB");
    ASSERT_TRUE(ajoute.ok()) << ajoute.erreur();
    EXPECT_FALSE(dossiers.ajouter(cle.string(), "encore").ok());
    EXPECT_FALSE(dossiers.ajouter((cle / ".." / "cle").string(), "autre orthographe").ok());
  }
  DossiersSauvegardeAuto relu(liste, defaut);
  const auto l = relu.lister();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_TRUE(l[0].defaut);
  EXPECT_EQ(l[0].chemin, defaut.string());
  EXPECT_EQ(l[0].libelle, "Documents");
  EXPECT_EQ(l[1].chemin, fs::canonical(cle).string());
  EXPECT_EQ(l[1].libelle, "Clé USB");
  EXPECT_FALSE(relu.retirer(defaut.string()).ok());
  ASSERT_TRUE(relu.retirer(l[1].chemin).ok());
  EXPECT_EQ(relu.lister().size(), 1u);
}

TEST_F(DossiersAuto, UnDossierAjouteDoitEtreAbsoluEtExister) {
  DossiersSauvegardeAuto dossiers(liste, defaut);
  EXPECT_EQ(dossiers.ajouter("cle", "").erreur(), "Indiquez le chemin complet du dossier (par exemple /media/cle/KOVALI).");
  EXPECT_EQ(dossiers.ajouter((racine / "absent").string(), "").erreur(), "Dossier introuvable : " + (racine / "absent").string() + ".");
  EXPECT_EQ(dossiers.lister().size(), 1u);
}

TEST_F(DossiersAuto, SeulUnDossierDeLaListeEstTrouve) {
  DossiersSauvegardeAuto dossiers(liste, defaut);
  ASSERT_TRUE(dossiers.ajouter(cle.string(), "").ok());
  EXPECT_TRUE(dossiers.trouver(defaut.string()).ok());
  EXPECT_TRUE(dossiers.trouver(fs::canonical(cle).string()).ok());
  for (const auto& autre : {(defaut / "..").string(), (cle / "sous").string(), racine.string(), std::string("/")}) {
    EXPECT_FALSE(dossiers.trouver(autre).ok()) << autre;
  }
}

TEST_F(DossiersAuto, EcritListeEtSupprimeSeulementNosFichiers) {
  DossiersSauvegardeAuto dossiers(liste, defaut);
  const auto d = dossiers.trouver(defaut.string()).valeur();
  // The default folder is made on the first write.
  const auto ecrit = ecrire_sauvegarde_auto(d, NOM, "e30K");
  ASSERT_TRUE(ecrit.ok()) << ecrit.erreur();
  EXPECT_EQ(ecrit.valeur(), (defaut / NOM).string());
  std::ofstream(defaut / "Sauvegarde KOVALI.kovali.json") << "{}";
  EXPECT_EQ(lister_sauvegardes_auto(d).valeur(), nlohmann::json::array({NOM}));
  EXPECT_FALSE(supprimer_sauvegarde_auto(d, "Sauvegarde KOVALI.kovali.json").ok());
  EXPECT_FALSE(ecrire_sauvegarde_auto(d, "../x.kovali-scellee.json", "e30K").ok());
  EXPECT_FALSE(fs::exists(defaut.parent_path() / "x.kovali-scellee.json"));
  EXPECT_EQ(supprimer_sauvegarde_auto(d, NOM).valeur(), true);
  EXPECT_EQ(lister_sauvegardes_auto(d).valeur(), nlohmann::json::array());
  EXPECT_TRUE(fs::exists(defaut / "Sauvegarde KOVALI.kovali.json"));
}

TEST_F(DossiersAuto, UnDossierAbsentEstSignaleSansEtreRecree) {
  DossiersSauvegardeAuto dossiers(liste, defaut);
  const auto d = dossiers.ajouter(cle.string(), "Clé USB").valeur();
  fs::remove_all(cle);  // the key is unplugged
  const auto r = ecrire_sauvegarde_auto(d, NOM, "e30K");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erreur(), "Dossier introuvable (clé USB débranchée ?) : " + d.chemin + ".");
  EXPECT_FALSE(fs::exists(cle));
  EXPECT_EQ(lister_sauvegardes_auto(d).valeur(), nlohmann::json::array());
}

}  // namespace
