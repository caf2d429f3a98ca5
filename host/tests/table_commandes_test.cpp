#include <gtest/gtest.h>

#include <algorithm>

#include "app/wifi_runtime.hpp"
#include "commands/table_commandes.hpp"

using kovali::commandes::Issue;
using kovali::commandes::TableCommandes;
using kovali::commandes::TypeArgument;
using nlohmann::json;

namespace {

// A command that records its calls, declared with one argument of each type.
class Table : public testing::Test {
 protected:
  kovali::WifiRuntime runtime;
  TableCommandes table;
  int appels = 0;

  void SetUp() override {
    table.enregistrer({"essai",
                       {{"nom", TypeArgument::texte}, {"actif", TypeArgument::booleen}, {"port", TypeArgument::entier_u16}},
                       [this](const json& a, kovali::WifiRuntime&) -> kovali::Resultat<json> {
                         ++appels;
                         if (a.at("nom") == "échec") return kovali::Echec{"Échec demandé"};
                         if (a.at("nom") == "exception") throw std::runtime_error("boum");
                         return a.at("port");
                       }});
    table.enregistrer({"sans_argument", {}, [](const json&, kovali::WifiRuntime&) { return kovali::Resultat<json>(json()); }});
  }
};

TEST_F(Table, RefuseAvantDExecuterLesArgumentsManquantsOuMalTypes) {
  const std::vector<json> refuses = {
      json::object(),
      {{"nom", "a"}, {"actif", true}},
      {{"nom", 1}, {"actif", true}, {"port", 1}},
      {{"nom", "a"}, {"actif", "true"}, {"port", 1}},
      {{"nom", "a"}, {"actif", true}, {"port", -1}},
      {{"nom", "a"}, {"actif", true}, {"port", 65536}},
      {{"nom", "a"}, {"actif", true}, {"port", 80.5}},
      {{"nom", "a"}, {"actif", true}, {"port", "80"}},
      {{"nom", nullptr}, {"actif", true}, {"port", 1}},
      json::array(),
      "texte",
  };
  for (const auto& arguments : refuses) {
    const auto r = table.appeler("essai", arguments, runtime);
    EXPECT_EQ(r.issue, Issue::refusee) << arguments.dump();
    EXPECT_EQ(r.statut_http(), 400);
    EXPECT_FALSE(r.erreur.empty());
  }
  EXPECT_EQ(appels, 0);
  EXPECT_EQ(table.appeler("essai", {{"nom", "a"}, {"actif", true}}, runtime).erreur,
            "Argument « port » manquant pour la commande « essai ».");
}

TEST_F(Table, ExecuteEtEmballeLeResultatOuLEchec) {
  const auto ok = table.appeler("essai", {{"nom", "a"}, {"actif", false}, {"port", 65535}, {"en_trop", 1}}, runtime);
  EXPECT_EQ(ok.statut_http(), 200);
  EXPECT_EQ(ok.enveloppe(), json::parse(R"({"ok":true,"resultat":65535})"));

  const auto echec = table.appeler("essai", {{"nom", "échec"}, {"actif", true}, {"port", 0}}, runtime);
  EXPECT_EQ(echec.statut_http(), 422);
  EXPECT_EQ(echec.enveloppe(), json::parse(R"({"ok":false,"erreur":"Échec demandé"})"));

  const auto exception = table.appeler("essai", {{"nom", "exception"}, {"actif", true}, {"port", 0}}, runtime);
  EXPECT_EQ(exception.statut_http(), 422);
  EXPECT_EQ(exception.erreur, "Erreur interne de l'hôte : boum");

  const auto rien = table.appeler("sans_argument", nullptr, runtime);
  EXPECT_EQ(rien.enveloppe(), json::parse(R"({"ok":true,"resultat":null})"));
}

TEST_F(Table, UneCommandeInconnueEstRefuseeEtUnNomNeSEnregistreQuUneFois) {
  const auto r = table.appeler("rm -rf", json::object(), runtime);
  EXPECT_EQ(r.statut_http(), 400);
  EXPECT_EQ(r.erreur, "Commande inconnue : « rm -rf ».");
  EXPECT_THROW(table.enregistrer({"essai", {}, nullptr}), std::logic_error);
}

TEST(TableHote, DeclareLesCommandesEtLesArgumentsDesCommandesDeFichier) {
  const auto table = kovali::commandes::construire_table_commandes();
  auto noms_table = table.noms();
  std::sort(noms_table.begin(), noms_table.end());
  EXPECT_EQ(noms_table, (std::vector<std::string>{"arreter_serveur_wifi", "confirmer_mutations_wifi", "demarrer_serveur_wifi", "enregistrer_fichier_local",
                                                  "etat_serveur_wifi", "maj_snapshot_wifi", "ouvrir_url_externe",
                                                  "revoquer_session_wifi", "sauvegardes_auto_ajouter_dossier", "sauvegardes_auto_dossiers",
                                                  "sauvegardes_auto_ecrire", "sauvegardes_auto_lister", "sauvegardes_auto_retirer_dossier",
                                                  "sauvegardes_auto_supprimer", "tirer_mutations_wifi"}));
  const auto* enregistrer = table.trouver("enregistrer_fichier_local");
  ASSERT_NE(enregistrer, nullptr);
  std::vector<std::string> noms;
  for (const auto& a : enregistrer->arguments) noms.push_back(a.nom);
  EXPECT_EQ(noms, (std::vector<std::string>{"dossierApp", "nomFichier", "contenuBase64", "ouvrirApres"}));
  const auto* ouvrir = table.trouver("ouvrir_url_externe");
  ASSERT_NE(ouvrir, nullptr);
  ASSERT_EQ(ouvrir->arguments.size(), 1u);
  EXPECT_EQ(ouvrir->arguments[0].nom, "url");
}

}  // namespace
