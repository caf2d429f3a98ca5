// The queue of accepted phone changes across its whole life: appended and synced before the
// answer, handed over until confirmed, compacted, capped, and read back after a restart — also
// from files a power cut or a failing disk left torn or unreadable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "equipe_client.hpp"
#include "equipe_fixtures.hpp"
#include "team_server/commandes_equipe.hpp"
#include "team_server/echange.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/routage.hpp"

namespace kovali::equipe {
namespace {

using namespace essai;
namespace fs = std::filesystem;

// Reads the whole file in binary mode through its stream buffer, so control bytes and a last line
// with no newline come back exactly as they are on disk.
std::string lire(const fs::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  std::stringstream texte;
  texte << flux.rdbuf();
  return texte.str();
}

// Parses one JSON value per line; an empty file gives no entries, and a line that is not valid
// JSON throws from json::parse, so it is used only on logs the test expects to be whole.
std::vector<json> lignes(const fs::path& chemin) {
  std::vector<json> lues;
  std::istringstream flux(lire(chemin));
  for (std::string ligne; std::getline(flux, ligne);) lues.push_back(json::parse(ligne));
  return lues;
}

// Builds an upsert on table module1; resending the same op uuid is how the idempotence tests
// replay a change, and passing another id such as "f1" aims the change at a different record.
std::string mutation(const std::string& op, const std::string& id = "f9") {
  return json{{"type", "upsert"}, {"table", "module1"}, {"op_uuid", op}, {"record", {{"id", id}, {"montant", 1}}}}.dump();
}

// The owner's program, started and restarted on one data folder: each start is a new process.
class EquipeFile : public ::testing::Test {
 protected:
  // Every test begins with a started server and a signed-in token, so a test body can call muter
  // at once.
  void SetUp() override { relancer(); }
  void TearDown() override {
    if (runtime) arreter_serveur_wifi(*runtime);
  }

  // Stops the previous instance before building a new runtime on the same folder, so each call
  // acts like a new process reading what the last one left; the clock stays at T0. Returns the
  // parsed start status, which the recovery tests read for "mis_de_cote"; if the start fails it
  // records the failure and returns null, leaving contexte and jeton from the previous start.
  json relancer() {
    if (runtime) arreter_serveur_wifi(*runtime);
    runtime = std::make_unique<WifiRuntime>();
    runtime->dossier_local = dossier.dossier();
    runtime->horloge_ms = [] { return T0; };
    auto issue = demarrer_serveur_wifi(*runtime, port_libre(), snapshot_de_base().dump());
    if (!issue.ok()) {
      ADD_FAILURE() << issue.erreur();
      return json();
    }
    contexte = contexte_de(*runtime);
    LanRequest login;
    login.method = "POST";
    login.path = "/api/wifi/login";
    login.body = R"({"identifiant":"binta","pin_hash_hex":"pin-binta","mot_de_passe_hash_hex":"mdp-binta"})";
    login.host = "127.0.0.1";
    // Each restart signs in again and so opens a new session; the state-file test keeps earlier
    // tokens to see which sessions a restart kept.
    jeton = corps(repondre(contexte, login))["token"].get<std::string>();
    return json::parse(issue.valeur());
  }

  // Uses whatever token jeton holds at the time, so swapping jeton first checks whether an older
  // session is still accepted.
  ReponseLan muter(const std::string& corps_mutation) {
    LanRequest requete;
    requete.method = "POST";
    requete.path = "/api/wifi/mutate";
    requete.token = jeton;
    requete.body = corps_mutation;
    requete.host = "127.0.0.1";
    return repondre(contexte, requete);
  }
  // Pulls without confirming; the tests show that repeated pulls return the same list until
  // confirmer is called.
  json tirer() { return json::parse(tirer_mutations_wifi(*runtime)); }
  void confirmer(std::uint64_t n) { ASSERT_TRUE(confirmer_mutations_wifi(*runtime, n).ok()); }
  // Turns a pull into "op_uuid#sequence" strings, e.g. the first change numbered 1 becomes
  // "op-1#1", so one comparison checks order, identity and numbering together.
  static std::vector<std::string> ops(const json& tirage) {
    std::vector<std::string> liste;
    for (const auto& m : tirage["mutations"]) liste.push_back(m["op_uuid"].get<std::string>() + "#" + m["sequence"].dump());
    return liste;
  }

  fs::path dossier_app() const { return dossier.chemin / "KOVALI" / "com.kovali.moziba_pro"; }
  fs::path log() const { return dossier_app() / "wifi_file.log"; }
  fs::path etat() const { return dossier_app() / "wifi_state.json"; }
  // Collects files whose name contains ".illisible-", the marker on files the server set aside;
  // counting them checks that each unreadable file is kept once and nothing else is.
  std::vector<fs::path> mis_de_cote() const {
    std::vector<fs::path> noms;
    for (const auto& e : fs::directory_iterator(dossier_app())) {
      if (e.path().filename().string().find(".illisible-") != std::string::npos) noms.push_back(e.path());
    }
    return noms;
  }

  DossierTemporaire dossier;
  std::unique_ptr<WifiRuntime> runtime;
  ContexteServeur contexte;
  std::string jeton;
};

TEST_F(EquipeFile, ChaqueModificationAcceptéeEstUneLigneDuJournalAvantLaReponse) {
  ASSERT_EQ(muter(mutation("op-1")).statut, 200);
  ASSERT_EQ(muter(mutation("op-2", "f1")).statut, 200);
  // Read straight from disk rather than through a pull, so the lines must already be there when
  // the answers come back.
  const auto sur_disque = lignes(log());
  ASSERT_EQ(sur_disque.size(), 2U);
  EXPECT_EQ(sur_disque[0]["op_uuid"], "op-1");
  EXPECT_EQ(sur_disque[0]["sequence"], 1);
  EXPECT_EQ(sur_disque[1]["op_uuid"], "op-2");
  EXPECT_EQ(sur_disque[1]["sequence"], 2);
  EXPECT_EQ(sur_disque[1]["record"]["version_enregistrement"], 4) << "the line holds the change as applied";
}

// The owner's side pulls, stores, confirms — or does not, and the host stops in between.
TEST_F(EquipeFile, UnTirageNonConfirmeRevientMemeApresRelanceUnConfirmeJamais) {
  ASSERT_EQ(muter(mutation("op-1")).statut, 200);
  ASSERT_EQ(muter(mutation("op-2")).statut, 200);
  // jusqu_a is the highest sequence handed over in this pull, here 2 for the two changes.
  const json premier = tirer();
  EXPECT_EQ(ops(premier), (std::vector<std::string>{"op-1#1", "op-2#2"}));
  EXPECT_EQ(premier["jusqu_a"], 2);
  EXPECT_EQ(ops(tirer()), ops(premier)) << "not confirmed: handed over again";

  relancer();
  EXPECT_EQ(ops(tirer()), ops(premier)) << "not confirmed: handed over again after a restart";

  // Confirming 1 drops op-1 only, and the log is rewritten to hold just the op-2 line.
  confirmer(1);
  EXPECT_EQ(ops(tirer()), (std::vector<std::string>{"op-2#2"}));
  EXPECT_EQ(lignes(log()).size(), 1U) << "the log keeps the unconfirmed lines only";
  relancer();
  EXPECT_EQ(ops(tirer()), (std::vector<std::string>{"op-2#2"})) << "a confirmed change never comes back";
  // After the restart op-3 gets 3, continuing from the last number given rather than restarting
  // from the log's single remaining line.
  ASSERT_EQ(muter(mutation("op-3", "f1")).statut, 200);
  EXPECT_EQ(ops(tirer()), (std::vector<std::string>{"op-2#2", "op-3#3"}));

  confirmer(99);  // more than was handed over: up to the last one given
  EXPECT_TRUE(tirer()["mutations"].empty());
  EXPECT_EQ(lire(log()), "");
  relancer();
  // The log is now empty, yet the next change after this restart still gets 4, so the counter is
  // not derived from the log's lines alone.
  EXPECT_TRUE(tirer()["mutations"].empty());
  ASSERT_EQ(muter(mutation("op-4")).statut, 200);
  EXPECT_EQ(ops(tirer()), (std::vector<std::string>{"op-4#4"})) << "numbers are never given twice";
}

// Accounts and invitations the server changed follow the same rule as the changes: handed over
// until confirmed up to the number they were given, across restarts, over the owner's snapshot.
TEST_F(EquipeFile, LesComptesEtInvitationsChangesRestentATransmettreJusquALaConfirmation) {
  // Sends a POST without a token and returns only the status, for the login and join routes that
  // need none.
  const auto envoyer = [&](const std::string& chemin, const json& corps_requete) {
    LanRequest requete;
    requete.method = "POST";
    requete.path = chemin;
    requete.body = corps_requete.dump();
    requete.host = "127.0.0.1";
    return repondre(contexte, requete).statut;
  };
  // Positions 5 and 6 are fixed indexes into the account and invitation lists as the base snapshot
  // orders them.
  const auto pin_de_nouveau = [](const json& tirage) { return tirage["comptes_maj"][5]["pin_hash_hex"]; };
  const auto statut_invitation = [](const json& tirage, std::size_t i) { return tirage["invitations_maj"][i]["statut"]; };

  // A first access with an invitation code and new hashes: the server changes the account and
  // marks the invitation, and both changes must then come out in pulls.
  ASSERT_EQ(envoyer("/api/wifi/login", {{"identifiant", "nouveau"},
                                        {"pin_hash_hex", "pin-nouveau"},
                                        {"code_invite", "777777"},
                                        {"nouveau_sel_hex", "s2"},
                                        {"nouveau_pin_hash_hex", "p2"},
                                        {"nouveau_mdp_hash_hex", "m2"}}),
            200);
  const json premier = tirer();
  EXPECT_EQ(pin_de_nouveau(premier), "p2");
  EXPECT_EQ(statut_invitation(premier, 6), "consommee");
  // jusqu_a is at least the accounts' sequence, so confirming up to jusqu_a also confirms the
  // account change.
  EXPECT_GE(premier["jusqu_a"], premier["sequence_comptes"]);
  EXPECT_EQ(pin_de_nouveau(tirer()), "p2") << "not confirmed: handed over again";

  relancer();  // the owner's snapshot still holds the account before its first access
  const json apres_relance = tirer();
  EXPECT_EQ(pin_de_nouveau(apres_relance), "p2") << "not confirmed: handed over again after a restart";
  EXPECT_EQ(statut_invitation(apres_relance, 6), "consommee");

  // A code used after the pull: confirming that pull leaves it marked.
  ASSERT_EQ(envoyer("/api/wifi/rejoindre", {{"code", "111111"}}), 200);
  // The join at "rejoindre" came after this pull, so confirming the pull's jusqu_a must clear the
  // account change while leaving invitation 0 in the next pull, now "reservee".
  confirmer(apres_relance["jusqu_a"].get<std::uint64_t>());
  const json reste = tirer();
  EXPECT_TRUE(reste["comptes_maj"].is_null());
  EXPECT_EQ(statut_invitation(reste, 0), "reservee");
  // The reservation was given a newer number than anything in the confirmed pull, which is why
  // jusqu_a moved up.
  EXPECT_GT(reste["jusqu_a"], apres_relance["jusqu_a"]);
  relancer();
  EXPECT_EQ(statut_invitation(tirer(), 0), "reservee") << "its mark outlives a restart too";

  // Confirming the last jusqu_a leaves nothing to hand over: both lists come back null and
  // sequence_invitations is no longer sent.
  confirmer(reste["jusqu_a"].get<std::uint64_t>());
  relancer();
  const json fin = tirer();
  EXPECT_TRUE(fin["comptes_maj"].is_null());
  EXPECT_TRUE(fin["invitations_maj"].is_null());
  EXPECT_FALSE(fin.contains("sequence_invitations"));
}

// The resend is tried in three states: still queued, queued after a restart, and confirmed. Each
// time it must answer 200 with "idempotent" and never queue a second copy, which the empty final
// pull checks.
TEST_F(EquipeFile, UnRenvoiDUneModificationEnFileOuConfirmeeEstIdempotent) {
  ASSERT_EQ(muter(mutation("op-1")).statut, 200);
  for (int tour = 0; tour < 3; ++tour) {
    if (tour == 1) relancer();
    if (tour == 2) confirmer(1);
    const auto renvoi = muter(mutation("op-1"));
    EXPECT_EQ(renvoi.statut, 200) << tour;
    EXPECT_EQ(corps(renvoi)["idempotent"], true) << tour;
  }
  EXPECT_TRUE(tirer()["mutations"].empty());
}

// Works on a bare WifiState through the routing functions, with no runtime or files. The cap is
// checked against the queue before the new change is added: at FILE_OCTETS_MAX - 1 bytes the new
// change is accepted even though its own size takes the queue past the cap, while at exactly
// FILE_OCTETS_MAX, or at FILE_MODIFICATIONS_MAX entries, it gets 503.
TEST(EquipeFilePleine, AuDelaDuPlafondLeTelephoneEstPrieDAttendre) {
  struct Cas {
    std::size_t nombre;
    std::size_t octets;
    int statut;
  };
  for (const Cas& cas : {Cas{FILE_MODIFICATIONS_MAX - 1, 0, 200}, Cas{FILE_MODIFICATIONS_MAX, 0, 503},
                         Cas{0, FILE_OCTETS_MAX - 1, 200}, Cas{0, FILE_OCTETS_MAX, 503}}) {
    WifiState etat;
    appliquer_snapshot(etat, snapshot_de_base());
    const Outils outils{T0, DossierLocal{}};
    const std::string jeton = corps(route_login(etat, R"({"identifiant":"binta","pin_hash_hex":"pin-binta","mot_de_passe_hash_hex":"mdp-binta"})", outils))["token"];
    // The filler entries hold only an op_uuid, which is enough for a resend of "ancienne-0" to be
    // matched against them.
    for (std::size_t i = 0; i < cas.nombre; ++i) mettre_en_file(etat, {{"op_uuid", "ancienne-" + std::to_string(i)}});
    etat.octets_file += cas.octets;
    const auto reponse = route_mutate(etat, jeton, mutation("op-neuve"), outils);
    EXPECT_EQ(reponse.statut, cas.statut) << cas.nombre << " " << cas.octets;
    if (cas.statut == 503) {
      EXPECT_EQ(corps(reponse)["erreur"], MSG_FILE_PLEINE);
      // When the queue is full by count, "ancienne-0" is already queued and is answered 200; in
      // the byte cases nothing was queued, so it is a new change and is refused.
      EXPECT_EQ(route_mutate(etat, jeton, mutation("ancienne-0"), outils).statut, cas.nombre > 0 ? 200 : 503)
          << "a resend of a queued change is still answered";
      if (cas.nombre > 0) {
        // Confirming everything given frees the count, so the same new change is then accepted.
        confirmer_file(etat, etat.sequence_donnee);
        EXPECT_EQ(route_mutate(etat, jeton, mutation("op-neuve"), outils).statut, 200) << "room again once confirmed";
      }
    }
  }
}

TEST_F(EquipeFile, UneDerniereLigneCoupeeEstOublieeEtLeJournalRepartPropre) {
  ASSERT_EQ(muter(mutation("op-1")).statut, 200);
  ASSERT_EQ(muter(mutation("op-2")).statut, 200);
  arreter_serveur_wifi(*runtime);
  const std::string intact = lire(log());
  // Appends a fragment with no newline after two whole lines, as a crash in the middle of a write
  // would leave it.
  std::ofstream(log(), std::ios::app | std::ios::binary) << R"({"op_uuid":"op-3","seq)";

  const json statut = relancer();
  EXPECT_FALSE(statut.contains("mis_de_cote")) << "a torn line was never acknowledged: nothing to tell";
  EXPECT_EQ(ops(tirer()), (std::vector<std::string>{"op-1#1", "op-2#2"}));
  // The fragment is cut off on restart, leaving the log byte for byte as before; otherwise op-3
  // would be written onto the fragment's line and the log would no longer parse line by line.
  EXPECT_EQ(lire(log()), intact);
  ASSERT_EQ(muter(mutation("op-3")).statut, 200);
  EXPECT_EQ(lignes(log()).size(), 3U) << "the next line starts on a line of its own";
}

TEST_F(EquipeFile, UnJournalIllisibleEstMisDeCoteEtSesLignesLisiblesGardees) {
  ASSERT_EQ(muter(mutation("op-1")).statut, 200);
  ASSERT_EQ(muter(mutation("op-2")).statut, 200);
  arreter_serveur_wifi(*runtime);
  std::string abime = lire(log());
  // The noise goes right after the first newline, between the op-1 and op-2 lines. A bad line in
  // the middle is treated as unreadable, not as a torn end.
  abime.insert(abime.find('\n') + 1, "\x01\x02 bruit\n");
  std::ofstream(log(), std::ios::binary | std::ios::trunc) << abime;

  const json statut = relancer();
  const auto cote = mis_de_cote();
  ASSERT_EQ(cote.size(), 1U);
  // The copy set aside holds the damaged bytes unchanged, noise included.
  EXPECT_EQ(lire(cote[0]), abime) << "kept aside as it was";
  ASSERT_EQ(statut["mis_de_cote"].size(), 1U);
  EXPECT_EQ(statut["mis_de_cote"][0],
            "La file des modifications reçues des appareils était illisible : il a été mis de côté sous le nom « " +
                cote[0].filename().string() + " ». Les modifications lisibles sont gardées et vous seront remises.");
  EXPECT_EQ(ops(tirer()), (std::vector<std::string>{"op-1#1", "op-2#2"}));
  // The rewritten log keeps only the two readable lines, so it parses cleanly again.
  EXPECT_EQ(lignes(log()).size(), 2U);
}

TEST_F(EquipeFile, UnFichierDEtatIllisibleEstMisDeCoteEtLeServeurDemarreSansRienDemander) {
  ASSERT_EQ(muter(mutation("op-1")).statut, 200);
  arreter_serveur_wifi(*runtime);
  // Truncates the state file in the middle of a session entry; the log is left intact.
  std::ofstream(etat(), std::ios::binary | std::ios::trunc) << "{\"sessions\":[{\"tok";

  const json statut = relancer();
  EXPECT_EQ(statut["actif"], true);
  const auto cote = mis_de_cote();
  ASSERT_EQ(cote.size(), 1U);
  EXPECT_EQ(lire(cote[0]), "{\"sessions\":[{\"tok");
  EXPECT_EQ(statut["mis_de_cote"][0],
            "Le fichier d’état du partage Wi-Fi était illisible : il a été mis de côté sous le nom « " +
                cote[0].filename().string() + " ». Le partage repart sans lui : les appareils devront peut-être se reconnecter.");
  EXPECT_EQ(ops(tirer()), (std::vector<std::string>{"op-1#1"})) << "the queue comes from its log";
  // op-1 is still recognised as already applied even though the state file was unreadable.
  EXPECT_EQ(corps(muter(mutation("op-1")))["idempotent"], true);
  confirmer(1);
  // Confirming writes a new state file, which must not replace or reuse the name of the file set
  // aside.
  EXPECT_EQ(lire(cote[0]), "{\"sessions\":[{\"tok") << "a new state file never goes over the one kept aside";
  EXPECT_TRUE(json::parse(lire(etat())).is_object());
}

// Each write keeps the file it replaces as the last good copy. Two sign-ins: the state file holds
// both sessions, the copy the first one only; which sessions still open tells which file the
// server started from.
TEST_F(EquipeFile, UnEtatIllisibleOuManquantRepartDeLaDerniereCopieValide) {
  const std::string copie_valide = "Le partage repart de sa dernière copie valide, « wifi_state.precedent.json »";
  struct Cas {
    std::string nom;
    std::optional<std::string> principal;  // nothing: no file under the name
    std::optional<std::string> precedent;  // nothing: as the writes left it
    std::size_t mis_de_cote;
    bool premiere_session;
    bool seconde_session;
    std::vector<std::string> debuts_messages;
  };
  const std::string abime = "{\"sessions\":[{\"tok";
  const std::vector<Cas> cas_liste{
      {"principal illisible, copie bonne", abime, std::nullopt, 1, true, false,
       {"Le fichier d’état du partage Wi-Fi était illisible : il a été mis de côté sous le nom « "}},
      {"les deux illisibles", abime, "\x01\x02", 2, false, false,
       {"Le fichier d’état du partage Wi-Fi était illisible : il a été mis de côté sous le nom « ",
        "Le fichier d’état précédent du partage Wi-Fi était illisible : il a été mis de côté sous le nom « "}},
      {"principal manquant, copie présente", std::nullopt, std::nullopt, 0, true, false,
       {"Le fichier d’état du partage Wi-Fi manquait : le partage repart de sa dernière copie valide, "
        "« wifi_state.precedent.json »."}},
      // The old name moved to the copy, the new copy not yet renamed: the newest state is the copy.
      {"coupure entre les deux renommages", std::nullopt, "deplacer", 0, true, true,
       {"Le fichier d’état du partage Wi-Fi manquait : "}},
  };
  for (const Cas& cas : cas_liste) {
    SCOPED_TRACE(cas.nom);
    // Each case starts with two restarts, which must leave a previous copy on disk; the first two
    // tokens are kept to test afterwards which sessions the next start kept.
    relancer();
    const std::string premiere = jeton;
    relancer();
    const std::string seconde = jeton;
    arreter_serveur_wifi(*runtime);
    const fs::path precedent = dossier_app() / "wifi_state.precedent.json";
    ASSERT_TRUE(fs::exists(precedent));
    // "deplacer" stands for a crash between the two renames. The live state has moved to the
    // copy's name, and a temporary file with no sessions is left behind. Both sessions must then
    // still work, so the server starts from the copy and does not use the temporary file.
    if (cas.precedent == "deplacer") {
      fs::rename(etat(), precedent);
      std::ofstream(dossier_app() / ".wifi_state.json.a1b2c3.tmp", std::ios::binary) << R"({"sessions":[]})";
    } else if (cas.precedent) {
      std::ofstream(precedent, std::ios::binary | std::ios::trunc) << *cas.precedent;
    }
    // When the case gives no main file, it is removed so the server finds it missing rather than
    // unreadable.
    if (cas.principal) std::ofstream(etat(), std::ios::binary | std::ios::trunc) << *cas.principal;
    else fs::remove(etat());

    const json statut = relancer();
    EXPECT_EQ(statut["actif"], true) << "started without asking anything";
    const auto cote = mis_de_cote();
    ASSERT_EQ(cote.size(), cas.mis_de_cote);
    const json messages = statut.value("mis_de_cote", json::array());
    ASSERT_EQ(messages.size(), cas.debuts_messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      EXPECT_TRUE(messages[i].get<std::string>().starts_with(cas.debuts_messages[i])) << messages[i];
    }
    // Only the case with one file set aside checks the full message, naming the file and the
    // fallback to the copy.
    if (cas.mis_de_cote == 1) {
      EXPECT_EQ(messages[0], "Le fichier d’état du partage Wi-Fi était illisible : il a été mis de côté sous le nom « " +
                                 cote[0].filename().string() + " ». " + copie_valide +
                                 " : un appareil connecté juste avant l’arrêt devra peut-être se reconnecter.");
    }
    std::vector<std::string> contenus_mis_de_cote;
    for (const auto& f : cote) contenus_mis_de_cote.push_back(lire(f));

    // Expected results: the first session works unless both files were unreadable, and then the
    // server starts with no sessions; the second works only when the copy held the newest state.
    const std::string nouvelle = jeton;
    jeton = premiere;
    EXPECT_EQ(muter(mutation("op-a-" + cas.nom)).statut == 200, cas.premiere_session);
    jeton = seconde;
    EXPECT_EQ(muter(mutation("op-b-" + cas.nom)).statut == 200, cas.seconde_session);
    jeton = nouvelle;
    // Confirming forces a state write; after it the state file must parse and every file set aside
    // must be byte-identical to what was read before.
    confirmer(tirer()["jusqu_a"].get<std::uint64_t>());
    EXPECT_TRUE(json::parse(lire(etat())).is_object());
    for (std::size_t i = 0; i < cote.size(); ++i) {
      EXPECT_EQ(lire(cote[i]), contenus_mis_de_cote[i]) << "what was kept aside is never written over";
    }
    // Removes what this case set aside, so the next case counts only its own files.
    for (const auto& f : cote) fs::remove(f);
  }
}

// An older state file kept the queue inside itself under "mutations", with no log. On start that
// queue is moved into the log. After confirmation the state file no longer has the key.
TEST_F(EquipeFile, LaFileQuUneVersionPrecedenteGardaitDansLEtatEstReprise) {
  arreter_serveur_wifi(*runtime);
  fs::remove(log());
  const json ancien = {{"applied_op_uuids", {"op-a"}},
                       {"mutations", {{{"type", "delete"}, {"table", "module1"}, {"op_uuid", "op-a"}, {"id", "f1"}}}},
                       {"revision", 9},
                       {"sessions", json::array()}};
  std::ofstream(etat(), std::ios::binary | std::ios::trunc) << ancien.dump();
  relancer();
  const json tire = tirer();
  ASSERT_EQ(tire["mutations"].size(), 1U);
  EXPECT_EQ(tire["mutations"][0]["op_uuid"], "op-a");
  EXPECT_EQ(lignes(log()).size(), 1U) << "written to the log, which holds the queue from now on";
  confirmer(tire["jusqu_a"].get<std::uint64_t>());
  EXPECT_FALSE(json::parse(lire(etat())).contains("mutations"));
}

}  // namespace
}  // namespace kovali::equipe
