// The durable writes' steps, watched through an injected file layer: the order that makes a
// power cut harmless, and every failing step reported with the file left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/fichiers.hpp"

namespace pf = kovali::plateforme;
namespace fs = std::filesystem;

namespace {

// Records every call as "step path"; the step named in `echoue` fails.
class CoucheEspion final : public pf::CoucheFichiers {
 public:
  std::vector<std::string> appels;
  std::set<std::string> existants{"/d", "/"};
  std::string echoue;

  bool existe(const fs::path& c) override { return existants.count(c.generic_string()) > 0; }
  kovali::Resultat<void> creer_dossier(const fs::path& d) override {
    if (auto e = note("creer_dossier", d); !e.ok()) return e;
    existants.insert(d.generic_string());
    return {};
  }
  kovali::Resultat<pf::DescripteurFichier> ouvrir(const fs::path& c, bool ajout, bool) override {
    if (auto e = note(ajout ? "ouvrir_ajout" : "ouvrir", c); !e.ok()) return e.echec();
    return pf::DescripteurFichier{};
  }
  kovali::Resultat<void> ecrire(pf::DescripteurFichier&, std::string_view) override { return note("ecrire", {}); }
  kovali::Resultat<void> synchroniser(pf::DescripteurFichier&) override { return note("synchroniser", {}); }
  kovali::Resultat<void> fermer(pf::DescripteurFichier&) override { return note("fermer", {}); }
  void tronquer(pf::DescripteurFichier&, std::uint64_t taille) override {
    appels.push_back("tronquer " + std::to_string(taille));
  }
  std::uint64_t taille(pf::DescripteurFichier&) override { return 42; }
  kovali::Resultat<void> renommer(const fs::path& s, const fs::path& c) override {
    if (auto e = note("renommer", c); !e.ok()) return e;
    existants.erase(s.generic_string());
    existants.insert(c.generic_string());
    return {};
  }
  kovali::Resultat<void> synchroniser_dossier(const fs::path& d) override { return note("synchroniser_dossier", d); }
  void supprimer(const fs::path& c) override { appels.push_back("supprimer " + temporaire_ou(c)); }

 private:
  // The random copy name is shown as "copie".
  static std::string temporaire_ou(const fs::path& c) {
    return c.filename().string().ends_with(".tmp") ? "copie" : c.generic_string();
  }
  kovali::Resultat<void> note(const std::string& etape, const fs::path& c) {
    appels.push_back(c.empty() ? etape : etape + " " + temporaire_ou(c));
    if (etape == echoue) return kovali::Echec{"refusé"};
    return {};
  }
};

TEST(EcritureDurable, LaCopieEstSynchroniseeAvantLeRenommageEtLeDossierApres) {
  CoucheEspion couche;
  ASSERT_TRUE(pf::ecrire_fichier_remplacant("/d/etat.json", "{}", true, couche).ok());
  EXPECT_EQ(couche.appels, (std::vector<std::string>{"ouvrir copie", "ecrire", "synchroniser", "fermer",
                                                     "renommer /d/etat.json", "synchroniser_dossier /d"}));
}

TEST(EcritureDurable, LesDossiersManquantsSontCreesEtLeurParentSynchronise) {
  CoucheEspion couche;
  ASSERT_TRUE(pf::ecrire_fichier_remplacant("/d/a/b/f.pdf", "x", false, couche).ok());
  const std::vector<std::string> debut(couche.appels.begin(), couche.appels.begin() + 4);
  EXPECT_EQ(debut, (std::vector<std::string>{"creer_dossier /d/a", "synchroniser_dossier /d", "creer_dossier /d/a/b",
                                             "synchroniser_dossier /d/a"}));
  EXPECT_EQ(couche.appels.back(), "synchroniser_dossier /d/a/b");
}

// Each step in turn fails: the failure names the step, and nothing replaces the target after
// it (a copy that was not synced never takes the name).
TEST(EcritureDurable, ChaqueEtapeQuiEchoueEstSignaleeEtRienNeRemplaceLaCible) {
  struct Cas {
    std::string etape;
    std::string message;
    bool renomme;
  };
  for (const Cas& cas : std::vector<Cas>{{"creer_dossier", "création du dossier : refusé", false},
                                         {"ouvrir", "création de la copie : refusé", false},
                                         {"ecrire", "écriture de la copie : refusé", false},
                                         {"synchroniser", "synchronisation de la copie : refusé", false},
                                         {"fermer", "fermeture de la copie : refusé", false},
                                         {"renommer", "remplacement du fichier : refusé", true},
                                         {"synchroniser_dossier", "synchronisation du dossier : refusé", true}}) {
    CoucheEspion couche;
    couche.echoue = cas.etape;
    const auto cible = cas.etape == "creer_dossier" ? "/d/neuf/etat.json" : "/d/etat.json";
    const auto erreur = pf::ecrire_fichier_remplacant(cible, "{}", false, couche);
    ASSERT_FALSE(erreur.ok()) << cas.etape;
    EXPECT_EQ(erreur.erreur(), cas.message);
    const bool a_renomme = std::any_of(couche.appels.begin(), couche.appels.end(),
                                       [](const std::string& a) { return a.starts_with("renommer"); });
    EXPECT_EQ(a_renomme, cas.renomme) << cas.etape;
    const bool copie_retiree =
        std::find(couche.appels.begin(), couche.appels.end(), "supprimer copie") != couche.appels.end();
    EXPECT_EQ(copie_retiree, cas.etape != "synchroniser_dossier" && cas.etape != "creer_dossier" && cas.etape != "ouvrir")
        << cas.etape;
  }
}

// The old file becomes the last good copy only once the new one is synced beside it, and one
// folder sync covers both names; with no old file there is nothing to keep.
TEST(EcritureDurable, LeFichierRemplaceDevientLaCopiePrecedenteApresLaSynchronisationDuNouveau) {
  CoucheEspion couche;
  couche.existants.insert("/d/etat.json");
  ASSERT_TRUE(pf::ecrire_fichier_remplacant_en_gardant("/d/etat.json", "/d/etat.precedent.json", "{}", true, couche).ok());
  EXPECT_EQ(couche.appels, (std::vector<std::string>{"ouvrir copie", "ecrire", "synchroniser", "fermer",
                                                     "renommer /d/etat.precedent.json", "renommer /d/etat.json",
                                                     "synchroniser_dossier /d"}));

  CoucheEspion premiere;
  ASSERT_TRUE(pf::ecrire_fichier_remplacant_en_gardant("/d/etat.json", "/d/etat.precedent.json", "{}", true, premiere).ok());
  EXPECT_EQ(std::count_if(premiere.appels.begin(), premiere.appels.end(),
                          [](const std::string& a) { return a.starts_with("renommer"); }),
            1);

  CoucheEspion refus;
  refus.existants.insert("/d/etat.json");
  refus.echoue = "synchroniser";
  ASSERT_FALSE(pf::ecrire_fichier_remplacant_en_gardant("/d/etat.json", "/d/etat.precedent.json", "{}", true, refus).ok());
  EXPECT_TRUE(refus.existe("/d/etat.json")) << "a copy that was not synced moves nothing";
  EXPECT_FALSE(refus.existe("/d/etat.precedent.json"));
}

TEST(AjoutDurable, UnAjoutEstSynchroniseEtUnFichierNeufAussiParSonDossier) {
  CoucheEspion couche;
  ASSERT_TRUE(pf::ajouter_au_fichier("/d/file.log", "ligne\n", false, couche).ok());
  EXPECT_EQ(couche.appels, (std::vector<std::string>{"ouvrir_ajout /d/file.log", "ecrire", "synchroniser", "fermer",
                                                     "synchroniser_dossier /d"}));
  couche.appels.clear();
  couche.existants.insert("/d/file.log");
  ASSERT_TRUE(pf::ajouter_au_fichier("/d/file.log", "ligne\n", false, couche).ok());
  EXPECT_EQ(couche.appels.back(), "fermer") << "an existing file's name is already on the disk";
}

TEST(AjoutDurable, UnAjoutQuiEchoueEstCoupeDuFichier) {
  for (const std::string etape : {"ecrire", "synchroniser"}) {
    CoucheEspion couche;
    couche.existants.insert("/d/file.log");
    couche.echoue = etape;
    ASSERT_FALSE(pf::ajouter_au_fichier("/d/file.log", "ligne\n", false, couche).ok());
    EXPECT_NE(std::find(couche.appels.begin(), couche.appels.end(), "tronquer 42"), couche.appels.end()) << etape;
  }
}

TEST(MiseDeCote, LeFichierIllisibleChangeDeNomSansEcraserUnAutre) {
  CoucheEspion couche;
  couche.existants.insert("/d/etat.json");
  couche.existants.insert("/d/etat.json.illisible-20261214-181500");
  const auto cote = pf::mettre_de_cote("/d/etat.json", 1'797'272'100'000, couche);
  ASSERT_TRUE(cote.ok());
  EXPECT_EQ(cote.valeur(), "/d/etat.json.illisible-20261214-181500-2");
  EXPECT_EQ(couche.appels, (std::vector<std::string>{"renommer /d/etat.json.illisible-20261214-181500-2",
                                                     "synchroniser_dossier /d"}));
}

}  // namespace
