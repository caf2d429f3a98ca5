// The team server started through its commands and spoken to in raw HTTP over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "equipe_client.hpp"
#include "equipe_fixtures.hpp"
#include "commands/table_commandes.hpp"
#include "team_server/commandes_equipe.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/hote.hpp"

namespace kovali::equipe {
namespace {

using namespace essai;
using namespace std::chrono_literals;

// Each test gets its own temporary folder and a runtime whose clock is frozen at T0, so session
// and invitation times are deterministic. TearDown stops the server, and because it also runs
// after a failed ASSERT, no listener is carried over into the next test.
class EquipeServeur : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime.dossier_local = dossier.dossier();
    runtime.horloge_ms = [] { return T0; };  // the fixture's invitations expire 15 minutes after T0
    // The interface callback ignores the requested path and always returns the same bare page; the
    // page check below depends on the server inserting its marker into this page's head element.
    runtime.interface = [](std::string_view) -> std::optional<FichierInterface> {
      return FichierInterface{"<html><head></head></html>", "text/html; charset=utf-8"};
    };
  }
  void TearDown() override { arreter_serveur_wifi(runtime); }

  // Starts the server with the base snapshot and records the status. On failure it logs a
  // non-fatal failure and returns a null json, so port_ stays at its previous value. On success,
  // port_ takes the port the server actually bound, which can differ from the one asked for. Later
  // requests must therefore use port_, not the argument.
  json demarrer(std::uint16_t port, ReglagesEcoute reglages = {}) {
    auto issue = demarrer_serveur_wifi(runtime, port, snapshot_de_base().dump(), reglages);
    if (!issue.ok()) {
      ADD_FAILURE() << issue.erreur();
      return json();
    }
    const json statut = json::parse(issue.valeur());
    port_ = statut["port"].get<std::uint16_t>();
    return statut;
  }
  // Signs in with the credentials the fixture pairs with every identifiant: "pin-" and "mdp-"
  // followed by the identifiant. When the answer is not 200, it returns an empty token after
  // recording the failure, so later authenticated requests are refused rather than throwing.
  std::string jeton(const std::string& identifiant) {
    const json corps_login = {{"identifiant", identifiant},
                              {"pin_hash_hex", "pin-" + identifiant},
                              {"mot_de_passe_hash_hex", "mdp-" + identifiant}};
    const auto [statut, corps] = statut_et_corps(echanger(port_, requete("POST", "/api/wifi/login", corps_login.dump())));
    EXPECT_EQ(statut, 200) << corps;
    return statut == 200 ? json::parse(corps)["token"].get<std::string>() : "";
  }

  DossierTemporaire dossier;
  WifiRuntime runtime;
  // Stays 0 until demarrer succeeds.
  std::uint16_t port_ = 0;
};

// Whole responses are compared byte for byte, so the header set, the header order and each
// Content-Length must stay exactly as written here.
TEST_F(EquipeServeur, TetesDeReponseOctetPourOctet) {
  const json statut = demarrer(port_libre());
  EXPECT_EQ(statut["actif"], true);
  EXPECT_EQ(statut["url_base"], "http://" + statut["ip"].get<std::string>() + ":" + std::to_string(port_));
  // Revision 1 is the snapshot applied at start.
  EXPECT_EQ(statut["revision"], 1);

  // The expected body lists its keys in alphabetical order, so the server's serialisation must
  // keep that order for the byte comparison to pass.
  const std::string info =
      R"({"app_nom":"KOVALI Moziba Pro","app_version":"2.0.0","mode_principal":true,"revision":1,)"
      R"("structure_nom":"Tontine des Marchandes"})";
  // The target is percent-encoded, so the path must be decoded before routing for %2F to reach
  // /api/wifi/info. A numeric loopback Host is accepted.
  EXPECT_EQ(echanger(port_, "GET /api%2Fwifi%2Finfo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                std::to_string(info.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + info);
  // A preflight OPTIONS gets 204 with an empty body but the same fixed headers.
  EXPECT_EQ(echanger(port_, "OPTIONS /api/wifi/mutate HTTP/1.1\r\nHost: localhost\r\n\r\n"),
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  // The server inserts a marker meta tag into the head of the interface page. The query string
  // does not affect routing.
  const std::string page = R"(<html><head><meta name="kovali-wifi-host" content="1" /></head></html>)";
  EXPECT_EQ(echanger(port_, "GET /rejoindre-equipe?invite=123456 HTTP/1.1\r\nHost: localhost\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                std::to_string(page.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page);
  // A path containing ".." is refused as 404 instead of being resolved to index.html.
  EXPECT_EQ(echanger(port_, "GET /assets/../index.html HTTP/1.1\r\nHost: localhost\r\n\r\n"),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\nNot Found");
  // An unknown POST under /api/wifi gets 405, with a plain-text body whose 18 bytes match its
  // Content-Length.
  EXPECT_EQ(echanger(port_, "POST /api/wifi/inconnu HTTP/1.1\r\nHost: localhost\r\n\r\n"),
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\nMethod Not Allowed");
  // A DNS name (a page rebinding its name to this machine) is refused before anything else.
  const auto [statut_nom, corps_nom] = statut_et_corps(echanger(port_, "GET /api/wifi/info HTTP/1.1\r\nHost: piege.example\r\n\r\n"));
  // 421 comes back with a JSON error body, not the plain-text bodies above.
  EXPECT_EQ(statut_nom, 421);
  EXPECT_EQ(json::parse(corps_nom)["erreur"], std::string(MSG_HOTE_REFUSE));
}

// Through the host's command table, as both bridges call it: names, arguments, JSON text results.
TEST_F(EquipeServeur, CommandesDeLaTableDeLHote) {
  // The table is called with a command name, a JSON object of arguments and the runtime. Results
  // that carry status text come back as a JSON string to be parsed a second time.
  const auto table = commandes::construire_table_commandes();
  const auto avant = table.appeler("etat_serveur_wifi", json::object(), runtime);
  ASSERT_EQ(avant.statut_http(), 200);
  // Before any start, the status equals the initial status the fixtures expect.
  EXPECT_EQ(avant.resultat, statut_initial_attendu());

  const std::uint16_t port = port_libre();
  const auto demarre = table.appeler(
      "demarrer_serveur_wifi", {{"port", port}, {"snapshotJson", snapshot_de_base().dump()}}, runtime);
  ASSERT_EQ(demarre.statut_http(), 200) << demarre.erreur;
  const json statut = json::parse(demarre.resultat.get<std::string>());
  EXPECT_EQ(statut["actif"], true);
  EXPECT_EQ(statut["port"], port);
  EXPECT_EQ(statut_et_corps(echanger(port, requete("GET", "/api/wifi/info"))).first, 200);

  // An empty object is an acceptable snapshot and raises the revision from 1 to 2.
  EXPECT_EQ(table.appeler("maj_snapshot_wifi", {{"snapshotJson", "{}"}}, runtime).resultat, R"({"ok":true,"revision":2})");
  const auto invalide = table.appeler("maj_snapshot_wifi", {{"snapshotJson", "nope"}}, runtime);
  EXPECT_EQ(invalide.statut_http(), 422);
  // The error keeps a fixed prefix followed by the parser's own detail.
  EXPECT_TRUE(invalide.erreur.starts_with("Snapshot JSON invalide : ")) << invalide.erreur;
  // The argument is named snapshotJson; any other name is a 400, not a 422.
  EXPECT_EQ(table.appeler("maj_snapshot_wifi", {{"snapshot", "{}"}}, runtime).statut_http(), 400);
  // A negative port is rejected as a bad argument before anything is started.
  EXPECT_EQ(table.appeler("demarrer_serveur_wifi", {{"port", -1}, {"snapshotJson", ""}}, runtime).statut_http(), 400);
  const auto tire = table.appeler("tirer_mutations_wifi", json::object(), runtime);
  // With nothing queued, the pull reports null account and invitation updates, jusqu_a 0 and empty
  // lists, but still carries the current revision.
  EXPECT_EQ(tire.resultat,
            R"({"comptes_maj":null,"invitations_maj":null,"jusqu_a":0,"mutations":[],"revision":2,"sessions":[]})");
  // Revoking an unknown token still answers ok with a null result.
  EXPECT_EQ(table.appeler("revoquer_session_wifi", {{"token", "x"}}, runtime).enveloppe(),
            json::parse(R"({"ok":true,"resultat":null})"));
  EXPECT_EQ(table.appeler("arreter_serveur_wifi", json::object(), runtime).enveloppe(),
            json::parse(R"({"ok":true,"resultat":null})"));
  EXPECT_EQ(json::parse(table.appeler("etat_serveur_wifi", json::object(), runtime).resultat.get<std::string>())["actif"],
            false);
}

TEST_F(EquipeServeur, RequetesMalformeesFermeesSansReponse) {
  // The 400 ms read timeout keeps the silent-connection cases below short.
  demarrer(port_libre(), {.delai_lecture_ms = 400});
  {  // 70 000 bytes of head without a blank line
    const Prise prise = connecter(port_);
    envoyer(prise, "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a'));
    // The oversized head is dropped: the connection closes with no response bytes written.
    EXPECT_EQ(lire_jusqu_a_fermeture(prise), std::optional<std::string>(""));
  }
  // A request line without a target or version is also closed with no answer.
  EXPECT_EQ(echanger(port_, "GET\r\n\r\n"), "");
  {  // silent connection: cut by the read timeout, without an answer
    const Prise prise = connecter(port_);
    EXPECT_EQ(lire_jusqu_a_fermeture(prise), std::optional<std::string>(""));
  }
  {  // Content-Length 9 999 999 with a 10-byte body: processed once the peer stops sending
    const Prise prise = connecter(port_);
    envoyer(prise, "POST /api/wifi/rejoindre HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 9999999\r\n\r\n{\"code\":1}");
    // Half-closing the socket lets the server see end of stream while the test can still read the
    // reply. The 10 bytes received are then parsed, and the numeric code 1 matches no invitation,
    // hence 404.
    plateforme::fermer_ecriture(prise.get());
    const auto [statut, corps] = statut_et_corps(lire_jusqu_a_fermeture(prise).value_or(""));
    EXPECT_EQ(statut, 404);
    EXPECT_EQ(corps, R"({"erreur":"Code d'invitation introuvable sur l'appareil maître.","ok":false})");
  }
  {  // the same, but the peer keeps the connection open: the read timeout ends the wait
    const Prise prise = connecter(port_);
    envoyer(prise, "POST /api/wifi/rejoindre HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 9999999\r\n\r\n{\"code\":1}");
    // Without the half-close, only the 400 ms read timeout ends the wait for the announced body,
    // and the partial body is processed all the same.
    EXPECT_EQ(statut_et_corps(lire_jusqu_a_fermeture(prise).value_or("")).first, 404);
  }
  // None of the cases above leaves the server unable to answer.
  EXPECT_EQ(statut_et_corps(echanger(port_, requete("GET", "/api/wifi/info"))).first, 200);
}

TEST_F(EquipeServeur, DemarrageChoixDuPortEtArret) {
  // The requested port and the next nine taken: the system chooses one, and url_base shows it.
  std::uint16_t base = 0;
  std::vector<Prise> occupes;
  // Up to 20 attempts to hold ten consecutive ports from a free base: one attempt can fail if a
  // neighbour port is busy, or if another process takes a port between probe and bind. The base +
  // i < 65535 bound keeps the ports in range.
  for (int essai = 0; essai < 20 && occupes.size() < 10; ++essai) {
    occupes.clear();
    base = port_libre();
    for (int i = 0; i < 10 && base + i < 65535; ++i) {
      auto ouverte = ouvrir_ecoute(static_cast<std::uint16_t>(base + i));
      // A port counts only if it was bound exactly as asked; any other result breaks off this
      // attempt and a new base is tried.
      if (ouverte.ok() && ouverte.valeur().port == base + i) occupes.push_back(std::move(ouverte.valeur().prise));
      else break;
    }
  }
  ASSERT_EQ(occupes.size(), 10U);
  const json statut = demarrer(base);
  // The chosen port must lie outside the ten ports base..base+9 that are held.
  EXPECT_TRUE(port_ < base || port_ >= base + 10) << port_;
  EXPECT_EQ(statut["url_base"], "http://" + statut["ip"].get<std::string>() + ":" + std::to_string(port_));
  EXPECT_EQ(statut_et_corps(echanger(port_, requete("GET", "/api/wifi/info"))).first, 200);

  // A second start while running answers the status on the same port and opens nothing new.
  const json encore = demarrer(static_cast<std::uint16_t>(port_libre()));
  EXPECT_EQ(encore["port"], port_);
  EXPECT_EQ(encore["actif"], true);
  EXPECT_EQ(encore["revision"], 2) << "its snapshot is still applied";

  // Stopped: the listener closes, the status keeps the last address with an empty url_base.
  const std::uint16_t ancien = port_;
  arreter_serveur_wifi(runtime);
  const json arrete = json::parse(etat_serveur_wifi(runtime));
  EXPECT_EQ(arrete["actif"], false);
  EXPECT_EQ(arrete["url_base"], "");
  EXPECT_EQ(arrete["port"], ancien);
  // Closing is not immediate, so this polls up to 100 times at 20 ms intervals, about 2 s, until a
  // connection is refused.
  bool ferme = false;
  for (int i = 0; i < 100 && !ferme; ++i) {
    ferme = !connecter(ancien).valide();
    if (!ferme) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(ferme);
  // And it starts again, with its state kept.
  occupes.clear();
  const json relance = demarrer(base);
  // Revision 3: state lives in the runtime across the stop, and the restart applies its snapshot
  // on top of revision 2.
  EXPECT_EQ(relance["revision"], 3);
  EXPECT_EQ(statut_et_corps(echanger(port_, requete("GET", "/api/wifi/info"))).first, 200);
}

TEST_F(EquipeServeur, ParcoursCompletDUnTelephone) {
  demarrer(port_libre());
  // An empty response body becomes a null json instead of a parse error.
  auto appel = [&](std::string_view methode, std::string_view cible, std::string_view corps = {},
                   std::string_view jeton_envoye = {}) {
    auto [statut, texte] = statut_et_corps(echanger(port_, requete(methode, cible, corps, jeton_envoye)));
    return std::make_pair(statut, texte.empty() ? json() : json::parse(texte));
  };
  // Joining with the fixture's code 111111 resolves to the binta account.
  EXPECT_EQ(appel("POST", "/api/wifi/rejoindre", R"({"code":"111111"})").second["identifiant"], "binta");
  EXPECT_EQ(appel("GET", "/api/wifi/salt?identifiant=binta").second["sel_hex"], "sel-binta");
  const std::string jeton_binta = jeton("binta");
  const auto [statut_snap, snap] = appel("GET", "/api/wifi/snapshot", {}, jeton_binta);
  EXPECT_EQ(statut_snap, 200);
  EXPECT_EQ(snap["tables"]["module1"][0]["id"], "f1");

  const auto [statut_mut, mut] =
      appel("POST", "/api/wifi/mutate",
            R"({"type":"upsert","table":"module1","op_uuid":"op-1","base_version":3,"record":{"id":"f1","montant":1}})",
            jeton_binta);
  EXPECT_EQ(statut_mut, 200);
  // Sent with base_version 3, the accepted record comes back at version 4.
  EXPECT_EQ(mut["record"]["version_enregistrement"], 4);

  const json tire = json::parse(tirer_mutations_wifi(runtime));
  ASSERT_EQ(tire["mutations"].size(), 1U);
  // The queued change is tagged with the identifiant of the session that sent it.
  EXPECT_EQ(tire["mutations"][0]["utilisateur"], "binta");
  EXPECT_EQ(tire["sessions"].size(), 1U);
  EXPECT_EQ(json::parse(tirer_mutations_wifi(runtime))["mutations"], tire["mutations"]) << "kept until confirmed";
  // Confirming up to jusqu_a removes everything that was pulled.
  ASSERT_TRUE(confirmer_mutations_wifi(runtime, tire["jusqu_a"].get<std::uint64_t>()).ok());
  EXPECT_EQ(json::parse(tirer_mutations_wifi(runtime))["mutations"].size(), 0U);

  auto maj = maj_snapshot_wifi(runtime, snapshot_de_base().dump());
  ASSERT_TRUE(maj.ok());
  // Revision 3 counts the start (1), the accepted change (2) and this snapshot (3).
  EXPECT_EQ(maj.valeur(), R"({"ok":true,"revision":3})");
  auto invalide = maj_snapshot_wifi(runtime, "{pas json");
  ASSERT_FALSE(invalide.ok());
  EXPECT_TRUE(invalide.erreur().starts_with("Snapshot JSON invalide : ")) << invalide.erreur();
  EXPECT_GT(invalide.erreur().size(), std::string("Snapshot JSON invalide : ").size());
  EXPECT_EQ(json::parse(etat_serveur_wifi(runtime))["revision"], 3) << "a refused snapshot changes nothing";

  revoquer_session_wifi(runtime, jeton_binta);
  EXPECT_EQ(appel("GET", "/api/wifi/snapshot", {}, jeton_binta).second["erreur"], "Session révoquée par le Propriétaire.");
  // The revoked session no longer appears in the status.
  EXPECT_TRUE(json::parse(etat_serveur_wifi(runtime))["sessions"].empty());
}

TEST_F(EquipeServeur, RedemarrageRelitLeFichierDEtat) {
  demarrer(port_libre());
  const std::string garde = jeton("binta");
  const std::string revoque = jeton("awa");
  // Revoked before the stop, so the state file records it as ended.
  revoquer_session_wifi(runtime, revoque);
  arreter_serveur_wifi(runtime);

  // A new process: same folder, fresh memory.
  WifiRuntime autre;
  autre.dossier_local = dossier.dossier();
  autre.horloge_ms = runtime.horloge_ms;
  autre.interface = runtime.interface;
  auto issue = demarrer_serveur_wifi(autre, port_libre(), snapshot_de_base().dump());
  ASSERT_TRUE(issue.ok()) << issue.erreur();
  const json statut = json::parse(issue.valeur());
  // Only the session that was not revoked is loaded back from the file.
  ASSERT_EQ(statut["sessions"].size(), 1U);
  EXPECT_EQ(statut["sessions"][0]["token"], garde);
  arreter_serveur_wifi(autre);
}

// The state file is written without the state lock: a disk that stalls holds up the phone
// whose change it saves (its 200 waits for the file), never the owner's commands or other phones.
TEST_F(EquipeServeur, DisqueLentNeBloquePasLeVerrou) {
  demarrer(port_libre());
  const std::string binta = jeton("binta");
  const std::string mutation =
      R"({"type":"upsert","table":"module1","op_uuid":"op-lent","record":{"id":"f9","montant":9}})";
  // Holding the file lock makes the server's state-file write block, as on a stalled disk.
  std::unique_lock disque(runtime.state->verrou_fichier);  // the disk stalls
  std::pair<int, std::string> premiere, renvoi;
  std::atomic<int> repondues{0};
  std::thread telephone([&] {
    premiere = statut_et_corps(echanger(port_, requete("POST", "/api/wifi/mutate", mutation, binta)));
    ++repondues;
  });
  // This check takes the state lock itself. If the server held that lock across the stalled write,
  // the poll would hang; it returns once the change is in memory.
  const auto en_memoire = [&] {
    std::lock_guard verrou(runtime.state->verrou);
    return !runtime.state->etat.mutations.empty();
  };
  while (!en_memoire()) std::this_thread::sleep_for(5ms);
  // The change is applied and waits for the disk: the state lock is free meanwhile.
  EXPECT_EQ(statut_et_corps(echanger(port_, requete("GET", "/api/wifi/info"))).first, 200);
  EXPECT_EQ(json::parse(etat_serveur_wifi(runtime))["sessions"].size(), 1U);
  // Owner commands also complete while the write is blocked.
  EXPECT_TRUE(maj_snapshot_wifi(runtime, snapshot_de_base().dump()).ok());
  // The phone sends it again (its first answer is late): "already applied" waits for the disk too.
  std::thread encore([&] {
    renvoi = statut_et_corps(echanger(port_, requete("POST", "/api/wifi/mutate", mutation, binta)));
    ++repondues;
  });
  // 200 ms gives both requests time to be answered if the server did not wait for the file.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(repondues.load(), 0) << "no 200 before the file holds the change";
  // Releasing the lock lets the write finish, and both waiting answers follow.
  disque.unlock();
  telephone.join();
  encore.join();
  EXPECT_EQ(premiere.first, 200) << premiere.second;
  EXPECT_EQ(renvoi.first, 200) << renvoi.second;
  EXPECT_EQ(json::parse(renvoi.second)["idempotent"], true);
  // The mutation queue file must hold one line for op-lent: the resent copy is recognised and not
  // written again.
  std::ifstream flux(*chemin_file_mutations(runtime.state->etat, runtime.dossier_local));
  std::string ligne;
  ASSERT_TRUE(std::getline(flux, ligne));
  EXPECT_EQ(json::parse(ligne)["op_uuid"], "op-lent");
  EXPECT_FALSE(std::getline(flux, ligne)) << "written once";
}

// 8 phones post changes while the owner publishes snapshots and pulls: every accepted change
// is pulled exactly once, none lost, none twice.
TEST_F(EquipeServeur, ConcurrenceSansPerteNiDoublon) {
  demarrer(port_libre());
  std::vector<std::string> jetons;
  // Eight tokens, four sessions each for awa and binta, one for each phone thread.
  for (const char* qui : {"awa", "binta"}) {
    for (int i = 0; i < 4; ++i) jetons.push_back(jeton(qui));
  }
  // 8 phones × 12 changes gives 96 distinct op_uuid values to be accepted.
  constexpr int PAR_CLIENT = 12;
  std::mutex mutex;
  std::set<std::string> acceptes;
  std::atomic<bool> fini{false};
  std::multiset<std::string> tires;
  // The owner pulls, confirms and publishes a snapshot every 2 ms until the phones finish. Only
  // this thread touches tires before the join, so it needs no lock.
  std::thread proprietaire([&] {
    while (!fini.load()) {
      const json tire = json::parse(tirer_mutations_wifi(runtime));
      for (const auto& m : tire["mutations"]) tires.insert(m["op_uuid"].get<std::string>());
      (void)confirmer_mutations_wifi(runtime, tire["jusqu_a"].get<std::uint64_t>());
      (void)maj_snapshot_wifi(runtime, snapshot_de_base().dump());
      std::this_thread::sleep_for(2ms);
    }
  });
  std::vector<std::thread> telephones;
  for (std::size_t c = 0; c < jetons.size(); ++c) {
    telephones.emplace_back([&, c] {
      for (int i = 0; i < PAR_CLIENT; ++i) {
        // Every other change is sent twice: the second must be recognised, not queued again.
        const std::string op = "op-" + std::to_string(c) + "-" + std::to_string(i);
        const json mutation = {{"type", "upsert"},
                               {"table", "module" + std::to_string(c % 3 + 1)},
                               {"op_uuid", op},
                               {"record", {{"id", "r-" + std::to_string(c) + "-" + std::to_string(i % 7)}}}};
        // Odd i is sent twice: 6 of each phone's 12 changes.
        for (int envoi = 0; envoi < (i % 2 ? 2 : 1); ++envoi) {
          const auto [statut, corps] =
              statut_et_corps(echanger(port_, requete("POST", "/api/wifi/mutate", mutation.dump(), jetons[c])));
          // Only a 200 without "idempotent" counts as an acceptance, and the set fails the test if
          // the same op is accepted twice.
          if (statut == 200 && !json::parse(corps).contains("idempotent")) {
            std::lock_guard verrou(mutex);
            EXPECT_TRUE(acceptes.insert(op).second) << op << " accepted twice";
          }
        }
      }
    });
  }
  for (auto& t : telephones) t.join();
  fini = true;
  proprietaire.join();
  // This final pull collects the changes queued after the owner's last pull.
  const json dernier_tirage = json::parse(tirer_mutations_wifi(runtime));
  for (const auto& m : dernier_tirage["mutations"]) tires.insert(m["op_uuid"].get<std::string>());

  EXPECT_EQ(acceptes.size(), jetons.size() * PAR_CLIENT);
  EXPECT_EQ(tires.size(), acceptes.size());
  // Every accepted op must have been pulled exactly once across all pulls.
  for (const auto& op : acceptes) EXPECT_EQ(tires.count(op), 1U) << op;
}

// Bounded load: idle connections do not starve real clients, and a burst is fully answered.
TEST_F(EquipeServeur, ChargeBornee) {
  // 16 worker threads and a 5 s read timeout; up to 1024 connections may be open.
  demarrer(port_libre(), {.delai_lecture_ms = 5000, .fils = 16, .connexions_max = 1024});
  std::vector<Prise> inactives;
  // Each of the 300 idle connections must be accepted.
  for (int i = 0; i < 300; ++i) {
    inactives.push_back(connecter(port_));
    ASSERT_TRUE(inactives.back().valide()) << i;
  }
  envoyer(inactives[0], "GET /api/wifi/info HTTP/1.1\r\n");  // a head left half-sent
  for (int i = 0; i < 5; ++i) {
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(statut_et_corps(echanger(port_, requete("GET", "/api/wifi/info"))).first, 200);
    // Each request must be answered in under 1 s even though idle connections can hold for up to 5
    // s, so idle sockets must not tie up the 16 workers.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 1s) << "answered while 300 connections stay idle";
  }

  std::atomic<int> repondues{0};
  std::vector<std::thread> clients;
  // 50 clients × 40 requests: 2000 answers expected, all 200.
  for (int c = 0; c < 50; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        if (statut_et_corps(echanger(port_, requete("GET", "/api/wifi/info"))).first == 200) ++repondues;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(repondues.load(), 2000);
  // Closing the 300 idle sockets at once must not disturb the server.
  inactives.clear();
  EXPECT_EQ(statut_et_corps(echanger(port_, requete("GET", "/api/wifi/info"))).first, 200);
}

}  // namespace
}  // namespace kovali::equipe
