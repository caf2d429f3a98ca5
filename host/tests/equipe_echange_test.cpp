// Snapshots, mutations, the queue and the state file of the team server.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "commands/nettoyer_nom.hpp"
#include "equipe_fixtures.hpp"
#include "team_server/echange.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/sessions.hpp"
#include "team_server/tables_servies.hpp"

namespace kovali::equipe {
namespace {

using namespace essai;

class EquipeEchange : public ::testing::Test {
 protected:
  void SetUp() override {
    appliquer_snapshot(etat, snapshot_de_base());
    for (const char* identifiant : {"awa", "binta", "chantal", "sansrole"}) {
      const json corps_login = {{"identifiant", identifiant},
                                {"pin_hash_hex", std::string("pin-") + identifiant},
                                {"mot_de_passe_hash_hex", std::string("mdp-") + identifiant}};
      const auto reponse = route_login(etat, corps_login.dump(), outils());
      jetons[identifiant] = corps(reponse)["token"];
    }
  }
  Outils outils(std::int64_t t = T0) const { return {t, dossier.dossier()}; }

  ReponseLan muter(const std::string& qui, const json& mutation, std::int64_t t = T0) {
    return route_mutate(etat, jetons[qui], mutation.dump(), outils(t));
  }
  static json upsert(const std::string& op, const std::string& id, json champs = json::object()) {
    json fiche = std::move(champs);
    fiche["id"] = id;
    return {{"type", "upsert"}, {"table", "module1"}, {"op_uuid", op}, {"record", fiche}};
  }
  const json* fiche(const std::string& table, const std::string& id) const {
    for (const auto& f : etat.tables[table]) {
      if (f.value("id", "") == id) return &f;
    }
    return nullptr;
  }

  DossierTemporaire dossier;
  WifiState etat;
  std::map<std::string, std::string> jetons;
};

TEST_F(EquipeEchange, RefusDesMutations) {
  struct Cas {
    std::string nom, qui;
    json mutation;
    int statut;
    std::string erreur;
  };
  const std::vector<Cas> cas = {
      {"sans jeton", "personne", upsert("o1", "f9"), 401, "Jeton de session manquant."},
      {"lecteur", "chantal", upsert("o1", "f9"), 403, "Rôle Lecteur : accès strictement en lecture seule."},
      {"compte sans role", "sansrole", upsert("o1", "f9"), 403, "Rôle Lecteur : accès strictement en lecture seule."},
      {"operateur supprime", "binta", {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "o1"}, {"id", "f1"}}, 403,
       "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."},
      {"sans table", "awa", {{"type", "upsert"}, {"op_uuid", "o1"}, {"record", {{"id", "x"}}}}, 400,
       "Paramètres de mutation incomplets (table/op_uuid)."},
      {"op non texte", "awa", {{"type", "upsert"}, {"table", "module1"}, {"op_uuid", 5}}, 400,
       "Paramètres de mutation incomplets (table/op_uuid)."},
      {"type inconnu", "awa", {{"type", "patch"}, {"table", "module1"}, {"op_uuid", "o1"}}, 400,
       "Type de mutation inconnu."},
      {"enregistrement absent", "awa", {{"type", "upsert"}, {"table", "module1"}, {"op_uuid", "o1"}, {"record", "x"}},
       400, "Enregistrement manquant."},
      {"id vide", "awa", upsert("o1", ""), 400, "Identifiant d'enregistrement manquant."},
      {"suppression sans id", "awa", {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "o1"}}, 400,
       "Identifiant à supprimer manquant."},
  };
  const WifiState avant = etat;
  for (const auto& c : cas) {
    const auto reponse = muter(c.qui, c.mutation);
    EXPECT_EQ(reponse.statut, c.statut) << c.nom;
    EXPECT_EQ(corps(reponse)["erreur"], c.erreur) << c.nom;
  }
  EXPECT_EQ(etat.tables, avant.tables);
  EXPECT_EQ(etat.revision, avant.revision);
  EXPECT_TRUE(etat.mutations.empty());
  EXPECT_TRUE(etat.applied_op_uuids.empty());
  // A body that is not JSON is an empty object.
  EXPECT_EQ(corps(route_mutate(etat, jetons["awa"], "{oups", outils()))["erreur"],
            "Paramètres de mutation incomplets (table/op_uuid).");
}

TEST_F(EquipeEchange, VersionsEtConflits) {
  struct Cas {
    std::string nom;
    json extra;  // base_version / force
    int statut;
    std::uint64_t version;  // stored afterwards
  };
  const std::vector<Cas> cas = {
      {"base plus ancienne", {{"base_version", 2}}, 409, 3},
      {"base plus ancienne forcee", {{"base_version", 2}, {"force", true}}, 200, 4},
      {"base egale", {{"base_version", 3}}, 200, 4},
      {"base plus recente", {{"base_version", 7}}, 200, 8},
      {"sans base", json::object(), 200, 4},
      {"base non entiere", {{"base_version", "2"}}, 200, 4},
      {"force non booleen", {{"base_version", 2}, {"force", "true"}}, 409, 3},
  };
  for (const auto& c : cas) {
    etat = WifiState{};
    SetUp();
    json mutation = upsert("op-" + c.nom, "f1", {{"montant", 7000}});
    for (const auto& [cle, valeur] : c.extra.items()) mutation[cle] = valeur;
    const auto reponse = muter("binta", json::parse(mutation.dump()), T0 + 5);
    EXPECT_EQ(reponse.statut, c.statut) << c.nom << " " << reponse.corps;
    EXPECT_EQ((*fiche("module1", "f1"))["version_enregistrement"], c.version) << c.nom;
    if (c.statut == 409) {
      const json r = corps(reponse);
      EXPECT_EQ(r["conflict"], true);
      EXPECT_EQ(r["erreur"], "Conflit de version : cette fiche a été modifiée ailleurs.");
      EXPECT_EQ(r["current"]["montant"], 5000);
      EXPECT_EQ(r["revision"], etat.revision);
      EXPECT_TRUE(etat.mutations.empty()) << c.nom;
    } else {
      const json& f = *fiche("module1", "f1");
      EXPECT_EQ(f["montant"], 7000);
      EXPECT_EQ(f["cree_le"], "2026-01-01T00:00:00.000Z") << "creation time of the stored record kept";
      EXPECT_EQ(f["modifie_le"], "2026-11-28T09:15:02.128Z");
      EXPECT_EQ(corps(reponse)["record"], f);
    }
  }
}

TEST_F(EquipeEchange, NouvelleFicheEstampilleeEtTableCreee) {
  const std::uint64_t revision = etat.revision;
  const auto reponse = muter("binta", {{"type", "upsert"},
                                      {"table", "module9"},
                                      {"op_uuid", "op-1"},
                                      {"base_version", 4},
                                      {"cree_le", "ignored"},
                                      {"record",
                                       {{"id", "n1"},
                                        {"version_enregistrement", 12},
                                        {"cree_le", "1999-01-01T00:00:00.000Z"},
                                        {"est_formation", true},
                                        {"nom", "Mama"}}}});
  ASSERT_EQ(reponse.statut, 200) << reponse.corps;
  EXPECT_EQ(reponse.corps,
            R"({"ok":true,"record":{"cree_le":"2026-11-28T09:15:02.123Z","est_formation":false,"id":"n1",)"
            R"("modifie_le":"2026-11-28T09:15:02.123Z","nom":"Mama","op_uuid":"op-1","version_enregistrement":1},)"
            R"("revision":)" +
                std::to_string(revision + 1) + "}");
  ASSERT_NE(fiche("module9", "n1"), nullptr) << "a table absent from the snapshot is created";
  ASSERT_EQ(etat.mutations.size(), 1U);
  EXPECT_EQ(etat.mutations[0]["utilisateur"], "binta");
  EXPECT_EQ(etat.mutations[0]["record"], *fiche("module9", "n1"));
  EXPECT_FALSE(etat.mutations[0].contains("id"));
  EXPECT_EQ(etat.mutations[0]["sequence"], 1);
  EXPECT_EQ(etat.applied_op_uuids, std::vector<std::string>{"op-1"});
}

TEST_F(EquipeEchange, MemeMutationDeuxFois) {
  const json mutation = upsert("op-x", "f2", {{"montant", 100}});
  ASSERT_EQ(muter("binta", mutation).statut, 200);
  const std::uint64_t revision = etat.revision;
  const auto deuxieme = muter("awa", mutation);
  EXPECT_EQ(deuxieme.statut, 200);
  EXPECT_EQ(deuxieme.corps, R"({"idempotent":true,"ok":true,"revision":)" + std::to_string(revision) + "}");
  EXPECT_EQ(etat.mutations.size(), 1U);
  EXPECT_EQ(etat.revision, revision);
  // Also for a deletion reusing the identity.
  EXPECT_EQ(corps(muter("awa", {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "op-x"}, {"id", "f1"}}))
                ["idempotent"],
            true);
  EXPECT_NE(fiche("module1", "f1"), nullptr);
}

TEST_F(EquipeEchange, SuppressionDUnIdAbsentEtTombstones) {
  etat.tombstones = json::parse(R"([{"table":"module1","id":"zz","deleted_at":"old","deleted_by":"x"},
                                    {"table":"module2","id":"zz","deleted_at":"old","deleted_by":"x"}])");
  const std::uint64_t revision = etat.revision;
  const auto reponse = muter("awa", {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "d1"}, {"id", "zz"}});
  EXPECT_EQ(reponse.corps, R"({"ok":true,"revision":)" + std::to_string(revision + 1) + "}");
  EXPECT_EQ(etat.tombstones,
            json::parse(R"([{"table":"module2","id":"zz","deleted_at":"old","deleted_by":"x"},
              {"table":"module1","id":"zz","deleted_at":"2026-11-28T09:15:02.123Z","deleted_by":"awa"}])"));
  ASSERT_EQ(etat.mutations.size(), 1U);
  EXPECT_EQ(etat.mutations[0], json::parse(R"({"type":"delete","table":"module1","op_uuid":"d1","id":"zz",
                                              "utilisateur":"awa","sequence":1,"revision":)" +
                                            std::to_string(revision + 1) + "}"));
  // Deleting from a table the server does not hold does not create it.
  muter("awa", {{"type", "delete"}, {"table", "absente"}, {"op_uuid", "d2"}, {"id", "f1"}});
  EXPECT_FALSE(etat.tables.contains("absente"));
  // Deleting a real record removes it; upserting it again removes its tombstone.
  muter("awa", {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "d3"}, {"id", "f1"}});
  EXPECT_EQ(fiche("module1", "f1"), nullptr);
  muter("awa", upsert("u1", "f1"));
  for (const auto& t : etat.tombstones) EXPECT_FALSE(t["table"] == "module1" && t["id"] == "f1");
  EXPECT_EQ((*fiche("module1", "f1"))["version_enregistrement"], 1);
}

TEST_F(EquipeEchange, SuppressionDepuisUneVersionPlusAncienne) {
  struct Cas {
    std::string nom;
    json extra;  // base_version / force
    int statut;
    bool gardee;
  };
  // f1 is stored at version 3.
  const std::vector<Cas> cas = {
      {"base plus ancienne", {{"base_version", 2}}, 409, true},
      {"base plus ancienne forcee", {{"base_version", 2}, {"force", true}}, 200, false},
      {"base egale", {{"base_version", 3}}, 200, false},
      {"sans base", json::object(), 200, false},
  };
  for (const auto& c : cas) {
    etat = WifiState{};
    SetUp();
    json mutation = {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "d-" + c.nom}, {"id", "f1"}};
    for (const auto& [cle, valeur] : c.extra.items()) mutation[cle] = valeur;
    const auto reponse = muter("awa", mutation);
    EXPECT_EQ(reponse.statut, c.statut) << c.nom << " " << reponse.corps;
    EXPECT_EQ(fiche("module1", "f1") != nullptr, c.gardee) << c.nom;
    if (c.statut == 409) {
      EXPECT_EQ(corps(reponse)["current"]["version_enregistrement"], 3);
      EXPECT_TRUE(etat.mutations.empty()) << c.nom;
      EXPECT_TRUE(etat.tombstones.empty() || etat.tombstones.back()["id"] != "f1") << c.nom;
    }
  }
}

TEST_F(EquipeEchange, SnapshotPublieAvantLeTirageGardeLesChangements) {
  muter("awa", upsert("u1", "f1", {{"montant", 9000}}));
  muter("awa", upsert("u2", "nouvelle", {{"montant", 1}}));
  json ailleurs = upsert("u3", "ailleurs", {{"montant", 2}});
  ailleurs["table"] = "module3";
  muter("awa", ailleurs);
  muter("awa", {{"type", "delete"}, {"table", "module2"}, {"op_uuid", "d1"}, {"id", "g1"}});
  json snapshot = snapshot_de_base();
  snapshot["tables"]["module2"] = json::array({{{"id", "g1"}}, {{"id", "g2"}}, {{"id", "g1"}}});
  snapshot["tables"]["module4"] = {{"pas", "une liste"}};
  const std::uint64_t revision = etat.revision;
  appliquer_snapshot(etat, snapshot);
  EXPECT_EQ(etat.revision, revision + 1);
  EXPECT_EQ((*fiche("module1", "f1"))["montant"], 9000);
  EXPECT_EQ((*fiche("module1", "nouvelle"))["montant"], 1);
  EXPECT_EQ((*fiche("module3", "ailleurs"))["montant"], 2) << "an absent table is created by the replay";
  EXPECT_EQ(etat.tables["module2"], json::array({{{"id", "g2"}}}));
  EXPECT_EQ(etat.tables["module4"], snapshot["tables"]["module4"]);

  // Once pulled and confirmed, the next snapshot is taken as published.
  const json tire = tirer_mutations(etat, T0);
  EXPECT_EQ(tire["mutations"].size(), 4U);
  EXPECT_EQ(tire["mutations"][0]["op_uuid"], "u1");
  confirmer_file(etat, tire["jusqu_a"].get<std::uint64_t>());
  EXPECT_TRUE(etat.mutations.empty());
  appliquer_snapshot(etat, snapshot_de_base());
  EXPECT_EQ((*fiche("module1", "f1"))["montant"], 5000);
}

TEST_F(EquipeEchange, SnapshotPartielOuInvalide) {
  WifiState vierge;
  const WifiState defauts;
  appliquer_snapshot(vierge, json::parse(R"({"app_nom":5,"structure":[],"comptes":{},"tables":[],"tombstones":"x"})"));
  EXPECT_EQ(vierge.app_nom, defauts.app_nom);
  EXPECT_EQ(vierge.structure, defauts.structure);
  EXPECT_EQ(vierge.comptes, defauts.comptes);
  EXPECT_EQ(vierge.tables, defauts.tables);
  EXPECT_EQ(vierge.revision, 1U) << "the revision rises even when nothing changed";
  appliquer_snapshot(vierge, json::array());
  EXPECT_EQ(vierge.revision, 2U);
}

TEST_F(EquipeEchange, FenetreDeMilleIdentifiants) {
  for (int i = 0; i <= 1000; ++i) {
    const json mutation = upsert("op-" + std::to_string(i), "f-" + std::to_string(i));
    ASSERT_EQ(muter("awa", mutation).statut, 200);
  }
  ASSERT_EQ(etat.applied_op_uuids.size(), 1000U);
  EXPECT_EQ(etat.applied_op_uuids.front(), "op-1");
  EXPECT_EQ(etat.applied_op_uuids.back(), "op-1000");
  // Out of the window but still queued: a resend is recognised.
  EXPECT_TRUE(corps(muter("awa", upsert("op-0", "f-0"))).contains("idempotent"));
  // Confirmed and out of the window: replaying it is applied again.
  confirmer_file(etat, etat.sequence_donnee);
  const auto rejoue = muter("awa", upsert("op-0", "f-0"));
  EXPECT_FALSE(corps(rejoue).contains("idempotent"));
  EXPECT_EQ((*fiche("module1", "f-0"))["version_enregistrement"], 2);
  // Deletions append without cutting; the next upsert cuts.
  muter("awa", {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "d"}, {"id", "f-5"}});
  EXPECT_EQ(etat.applied_op_uuids.size(), 1001U);
  muter("awa", upsert("dernier", "f-6"));
  EXPECT_EQ(etat.applied_op_uuids.size(), 1000U);
  EXPECT_EQ(etat.applied_op_uuids.back(), "dernier");
}

TEST_F(EquipeEchange, SnapshotServiAuTelephone) {
  muter("awa", upsert("u1", "f2"));
  auto reponse = route_snapshot(etat, jetons["chantal"], outils(T0 + 1000));
  ASSERT_EQ(reponse.statut, 200);
  const json r = corps(reponse);
  EXPECT_EQ(reponse.corps, json_compact(r)) << "compact, keys ascending";
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["compte"]["identifiant"], "chantal");
  EXPECT_FALSE(r["compte"].contains("pin_hash_hex"));
  EXPECT_EQ(r["tables"], etat.tables) << "every table for every role";
  EXPECT_EQ(r["tombstones"], etat.tombstones);
  EXPECT_EQ(r["structure"], etat.structure);
  EXPECT_EQ(r["revision"], etat.revision);
  EXPECT_FALSE(r.contains("comptes"));
  EXPECT_FALSE(r.contains("invitations"));
  EXPECT_EQ(corps(route_snapshot(etat, "", outils()))["erreur"], "Jeton de session manquant.");
  EXPECT_EQ(route_snapshot(etat, "", outils()).statut, 401);
}

// The served tables are kept piece by piece beside the stored ones: after every kind of change,
// what a phone receives is exactly the stored tables written out, and each id still finds its record.
TEST_F(EquipeEchange, TablesServiesSuiventChaqueChangement) {
  // Each list as "id=montant,…"; anything else as its JSON.
  const auto vue = [&] {
    std::map<std::string, std::string> tables;
    for (const auto& [nom, valeur] : etat.tables.items()) {
      std::string texte = valeur.is_array() ? "" : valeur.dump();
      for (const auto& f : valeur.is_array() ? valeur : json::array()) {
        texte += (texte.empty() ? "" : ",") + f.value("id", "") + "=" + f.value("montant", json()).dump();
      }
      tables[nom] = texte;
    }
    return tables;
  };
  const auto supprimer = [](const std::string& op, const std::string& id, const std::string& table = "module1") {
    return json{{"type", "delete"}, {"table", table}, {"op_uuid", op}, {"id", id}};
  };
  const json publie = json::parse(R"({"tables":{"module1":[{"id":"f1","montant":1},{"id":"dup","montant":1},
    {"id":"dup","montant":2}],"pas_une_liste":{"a":1}}})");
  json cite = upsert("u5", "f4", {{"montant", 4}});
  cite["table"] = "mod\"ule é";
  struct Etape {
    std::string nom;
    std::function<void()> faire;
    std::map<std::string, std::string> attendu;
  };
  const std::vector<Etape> etapes = {
      {"a new record", [&] { muter("awa", upsert("u1", "f2", {{"montant", 1}})); }, {{"module1", "f1=5000,f2=1"}, {"module2", ""}}},
      {"another", [&] { muter("awa", upsert("u2", "f3", {{"montant", 2}})); }, {{"module1", "f1=5000,f2=1,f3=2"}, {"module2", ""}}},
      {"a removal in the middle", [&] { muter("awa", supprimer("d1", "f2")); }, {{"module1", "f1=5000,f3=2"}, {"module2", ""}}},
      {"the record after it, changed in place", [&] { muter("awa", upsert("u3", "f3", {{"montant", 7}})); },
       {{"module1", "f1=5000,f3=7"}, {"module2", ""}}},
      {"a new table whose name needs escaping", [&] { muter("awa", cite); },
       {{"module1", "f1=5000,f3=7"}, {"module2", ""}, {"mod\"ule é", "f4=4"}}},
      {"the removal of an absent record", [&] { muter("awa", supprimer("d2", "zz")); },
       {{"module1", "f1=5000,f3=7"}, {"module2", ""}, {"mod\"ule é", "f4=4"}}},
      {"a publication, the queued changes laid over it", [&] { appliquer_snapshot(etat, publie); },
       {{"module1", "f1=1,dup=1,dup=2,f3=7"}, {"pas_une_liste", R"({"a":1})"}, {"mod\"ule é", "f4=4"}}},
      {"a repeated id: the first is the stored one", [&] { muter("awa", upsert("u4", "dup", {{"montant", 5}})); },
       {{"module1", "f1=1,dup=5,dup=2,f3=7"}, {"pas_une_liste", R"({"a":1})"}, {"mod\"ule é", "f4=4"}}},
      {"its removal takes both", [&] { muter("awa", supprimer("d3", "dup")); },
       {{"module1", "f1=1,f3=7"}, {"pas_une_liste", R"({"a":1})"}, {"mod\"ule é", "f4=4"}}},
      {"a table that is not a list refuses", [&] {
         json m = upsert("u6", "x");
         m["table"] = "pas_une_liste";
         EXPECT_EQ(muter("awa", m).statut, 400);
       },
       {{"module1", "f1=1,f3=7"}, {"pas_une_liste", R"({"a":1})"}, {"mod\"ule é", "f4=4"}}},
      {"a record added after the removal", [&] { muter("awa", upsert("u7", "f8", {{"montant", 8}})); },
       {{"module1", "f1=1,f3=7,f8=8"}, {"pas_une_liste", R"({"a":1})"}, {"mod\"ule é", "f4=4"}}},
  };
  for (const auto& e : etapes) {
    SCOPED_TRACE(e.nom);
    e.faire();
    EXPECT_EQ(vue(), e.attendu);
    EXPECT_EQ(tables_en_json(etat), json_compact(etat.tables));
    const auto servi = route_snapshot(etat, jetons["chantal"], outils());
    ASSERT_EQ(servi.statut, 200);
    EXPECT_EQ(corps(servi)["tables"], etat.tables);
  }
  // Each id's place survived the changes: every stored record is found again by it.
  for (const auto& [nom, valeur] : etat.tables.items()) {
    if (!valeur.is_array()) continue;
    for (const auto& f : valeur) EXPECT_EQ(fiche_stockee(etat, nom, f["id"].get<std::string>()), &f) << nom;
  }
}

TEST_F(EquipeEchange, StatutEtTirage) {
  etat.ip = "192.168.1.20";
  etat.port = 47821;
  revoquer_jeton(etat, jetons["chantal"]);
  const json arrete = statut_serveur(etat, false, T0);
  EXPECT_EQ(arrete["url_base"], "");
  EXPECT_EQ(arrete["ip"], "192.168.1.20");
  EXPECT_EQ(arrete["port"], 47821);
  EXPECT_EQ(arrete["sessions"].size(), 3U) << "revoked sessions are left out";
  const json actif = statut_serveur(etat, true, T0 + 300001);
  EXPECT_EQ(actif["url_base"], "http://192.168.1.20:47821");
  EXPECT_TRUE(actif["sessions"].empty()) << "idle sessions are not active";
  EXPECT_EQ(json_compact(statut_serveur(WifiState{}, false, T0)),
            statut_initial_attendu());

  const json vide = tirer_mutations(etat, T0);
  EXPECT_EQ(json_compact(vide.at("mutations")), "[]");
  EXPECT_TRUE(vide["comptes_maj"].is_null());
  EXPECT_TRUE(vide["invitations_maj"].is_null());
  EXPECT_EQ(vide["revision"], etat.revision);
  EXPECT_EQ(vide["sessions"].size(), 3U);
}

TEST(EquipeInstant, Iso) {
  EXPECT_EQ(instant_iso(T0), "2026-11-28T09:15:02.123Z");
  EXPECT_EQ(instant_iso(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(instant_iso(951782400000), "2000-02-29T00:00:00.000Z");
  EXPECT_EQ(instant_iso(253402300799999), "9999-12-31T23:59:59.999Z");
}

class EquipeFichierEtat : public ::testing::Test {
 protected:
  DossierTemporaire dossier;
};

TEST_F(EquipeFichierEtat, AllerRetourEtFiltreAuChargement) {
  WifiState ecrit;
  ecrit.fichiers_lus = true;
  ecrit.identifiant_paquet = "com.kovali.moziba_pro";
  ecrit.revision = 42;
  ecrit.applied_op_uuids = {"a", "b"};
  ecrit.sessions = json::parse(R"([
    {"token":"active","revoquee":false,"expire_le_ms":2000,"derniere_activite_ms":0},
    {"token":"revoquee","revoquee":true,"expire_le_ms":2000},
    {"token":"expiree","revoquee":false,"expire_le_ms":1000},
    {"token":"sans_fin","revoquee":false},
    {"token":"fin_texte","revoquee":false,"expire_le_ms":"9999"}])");
  ecrire_fichier_etat(ecrit, dossier.dossier());
  const auto chemin = dossier.chemin / "KOVALI" / "com.kovali.moziba_pro" / "wifi_state.json";
  ASSERT_TRUE(std::filesystem::exists(chemin));
  std::ifstream flux(chemin);
  const std::string texte((std::istreambuf_iterator<char>(flux)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(texte.starts_with(R"({"applied_op_uuids":["a","b"],"revision":42,"sequence_confirmee":0,"sequence_donnee":0,"sessions":[{)")) << texte;
  std::size_t fichiers = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(chemin.parent_path())) ++fichiers;
  EXPECT_EQ(fichiers, 1U) << "no temporary file left behind";

  WifiState lu;
  lu.identifiant_paquet = ecrit.identifiant_paquet;
  lu.revision = 7;
  charger_fichier_etat(lu, dossier.dossier(), 1000);
  ASSERT_EQ(lu.sessions.size(), 1U) << lu.sessions.dump();
  EXPECT_EQ(lu.sessions[0]["token"], "active");
  EXPECT_EQ(lu.applied_op_uuids, ecrit.applied_op_uuids);
  EXPECT_EQ(lu.revision, 42U);
  lu.revision = 100;
  lu.fichiers_lus = false;
  charger_fichier_etat(lu, dossier.dossier(), 1000);
  EXPECT_EQ(lu.revision, 100U) << "the larger revision wins";
}

TEST_F(EquipeFichierEtat, FichierIncompletOuIllisible) {
  WifiState etat;
  const auto chemin = *chemin_fichier_etat(etat, dossier.dossier());
  EXPECT_EQ(chemin, dossier.chemin / "KOVALI" / "com.kovali.app" / "wifi_state.json");
  std::filesystem::create_directories(chemin.parent_path());
  etat.applied_op_uuids = {"x"};
  etat.sessions = json::array({{{"token", "t"}}});
  etat.revision = 3;
  const std::vector<std::pair<std::string, std::vector<std::string>>> cas = {
      {"pas du json", {"x"}},
      {"[1,2]", {"x"}},
      {R"({"applied_op_uuids":"x","sessions":{},"revision":-1})", {"x"}},
      {R"({"applied_op_uuids":["a",5,null,"b"],"revision":2})", {"a", "b"}},
  };
  for (const auto& [contenu, ops] : cas) {
    std::ofstream(chemin) << contenu;
    WifiState copie = etat;
    charger_fichier_etat(copie, dossier.dossier(), 0);
    EXPECT_EQ(copie.applied_op_uuids, ops) << contenu;
    EXPECT_EQ(copie.sessions, etat.sessions) << contenu;
    EXPECT_EQ(copie.revision, 3U) << contenu;
  }
  // Without a base folder there is no state file at all.
  ecrire_fichier_etat(etat, [] { return std::optional<std::filesystem::path>(); });
  ecrire_fichier_etat(etat, DossierLocal{});
  charger_fichier_etat(etat, DossierLocal{}, 0);
  EXPECT_EQ(etat.applied_op_uuids, std::vector<std::string>{"x"});
}

// Copies are taken under the state lock and written after it, by threads that may arrive in
// any order: an older copy reaching the disk last must not undo a newer one.
TEST_F(EquipeFichierEtat, CopiesEcritesDansLOrdre) {
  WifiStatePartage partage;
  partage.etat.fichiers_lus = true;
  const DossierLocal local = dossier.dossier();
  std::vector<CopieEtat> copies;
  for (const char* op : {"a", "b"}) {
    partage.etat.applied_op_uuids.push_back(op);
    copies.push_back(*copier_etat(partage.etat, local));
    numeroter_copie(partage, copies.back());
  }
  const auto ops_sur_disque = [&] {
    WifiState lu;
    charger_fichier_etat(lu, local, 0);
    return lu.applied_op_uuids;
  };
  ecrire_copie_dans_l_ordre(partage, copies[1]);
  ecrire_copie_dans_l_ordre(partage, copies[0]);
  EXPECT_EQ(ops_sur_disque(), (std::vector<std::string>{"a", "b"})) << "the older copy came last and was skipped";

  // A copy whose write failed is not counted as written: an older one still lands.
  WifiStatePartage autre;
  autre.etat.fichiers_lus = true;
  autre.etat.applied_op_uuids = {"c"};
  auto ancienne = *copier_etat(autre.etat, local);
  numeroter_copie(autre, ancienne);
  auto impossible = ancienne;
  numeroter_copie(autre, impossible);
  impossible.chemin = dossier.chemin / "bloque" / "wifi_state.json";
  std::ofstream(dossier.chemin / "bloque") << "un fichier là où il faudrait un dossier";
  ecrire_copie_dans_l_ordre(autre, impossible);
  ecrire_copie_dans_l_ordre(autre, ancienne);
  EXPECT_EQ(ops_sur_disque(), std::vector<std::string>{"c"});
}

TEST_F(EquipeEchange, FileNonTireeSurvitAuRedemarrage) {
  muter("awa", upsert("op-u", "f7", {{"montant", 700}}));
  muter("awa", {{"type", "delete"}, {"table", "module1"}, {"op_uuid", "op-d"}, {"id", "f1"}});
  ASSERT_EQ(etat.mutations.size(), 2U);
  // What the server does after the lock and before the 200.
  WifiStatePartage partage;
  partage.etat = etat;
  ASSERT_TRUE(rendre_durable(partage, dossier.dossier(), 2));
  partage.etat.fichiers_lus = true;
  ecrire_fichier_etat(partage.etat, dossier.dossier());  // the sessions, as a sign-in writes them

  // A new process: the owner publishes its store, which does not have the two changes yet.
  WifiState relance;
  appliquer_snapshot(relance, snapshot_de_base());
  rejouer_sur_tables(relance, charger_fichier_etat(relance, dossier.dossier(), T0));
  ASSERT_EQ(relance.mutations.size(), 2U);
  EXPECT_EQ(relance.mutations[0]["op_uuid"], "op-u");
  EXPECT_EQ(relance.mutations[1]["op_uuid"], "op-d");
  const auto& module1 = relance.tables["module1"];
  ASSERT_EQ(module1.size(), 1U) << "the deletion replayed, the upsert replayed";
  EXPECT_EQ(module1[0]["id"], "f7");
  EXPECT_EQ(module1[0]["montant"], 700);
  // Loading twice queues nothing twice.
  EXPECT_TRUE(charger_fichier_etat(relance, dossier.dossier(), T0).empty());
  EXPECT_EQ(relance.mutations.size(), 2U);
  // The phone's resend is idempotent, and the change is still there to be pulled.
  const json rejoue = corps(route_mutate(relance, jetons["awa"], upsert("op-u", "f7").dump(), outils()));
  EXPECT_EQ(rejoue["idempotent"], true);
  EXPECT_EQ(tirer_mutations(relance, T0)["mutations"].size(), 2U);
}

TEST(EquipeNettoyage, NomDuDossier) {
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"com.kovali.moziba_pro", "com.kovali.moziba_pro"},
      {"../../etc", "com.kovali.app"},
      {"a/b\\c", "a_b_c"},
      {" .cach\xC3\xA9. ", "cach_"},
      {"", "com.kovali.app"},
      {"...", "com.kovali.app"},
  };
  for (const auto& [entree, sortie] : cas) EXPECT_EQ(kovali::nettoyer_nom(entree, "com.kovali.app"), sortie) << entree;
}

}  // namespace
}  // namespace kovali::equipe
