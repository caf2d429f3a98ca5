// Routing table, static serving with the page marker, and the exact answer head.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>

#include "equipe_fixtures.hpp"
#include "team_server/echange.hpp"
#include "team_server/hote.hpp"
#include "team_server/limiteur_essais.hpp"
#include "team_server/routage.hpp"
#include "team_server/service_statique.hpp"

namespace kovali::equipe {
namespace {

using namespace essai;

constexpr std::string_view PAGE = "<html><head><title>K</title></head><body></body></html>";
// PAGE with the host marker inserted just before "</head>".
constexpr std::string_view PAGE_MARQUEE =
    R"(<html><head><title>K</title><meta name="kovali-wifi-host" content="1" /></head><body></body></html>)";

// A tiny embedded table with the same resolution rule as the window's: a missing file gives index.html.
ResolveurInterface fausse_interface(std::string page = std::string(PAGE)) {
  return [page](std::string_view chemin) -> std::optional<FichierInterface> {
    // The table is built once for every resolver; std::less<> lets find take the string_view
    // without building a string.
    static const std::map<std::string, FichierInterface, std::less<>> fichiers = {
        {"/assets/app.js", {"console.log(1)", "application/javascript; charset=utf-8"}},
        {"/icones/a.svg", {"<svg/>", "image/svg+xml"}},
    };
    if (const auto it = fichiers.find(chemin); it != fichiers.end()) return it->second;
    // Any other path, missing files included, resolves to the given page.
    return FichierInterface{page, "text/html; charset=utf-8"};
  };
}

LanRequest demande(std::string methode, std::string chemin, std::string corps = "", std::string query = "") {
  LanRequest requete;
  requete.method = std::move(methode);
  requete.path = std::move(chemin);
  requete.query = std::move(query);
  requete.body = std::move(corps);
  // A loopback host so that the host check lets the request through.
  requete.host = "127.0.0.1";
  return requete;
}

class EquipeRoutage : public ::testing::Test {
 protected:
  void SetUp() override {
    contexte.partage = std::make_shared<WifiStatePartage>();
    // The clock never moves here, so every request sees time T0.
    contexte.horloge_ms = [] { return T0; };
    contexte.interface = fausse_interface();
    // Applying the snapshot once is what makes /api/wifi/info report revision 1.
    appliquer_snapshot(contexte.partage->etat, snapshot_de_base());
  }
  ReponseLan demander(std::string methode, std::string chemin, std::string corps_envoye = "") {
    return repondre(contexte, demande(std::move(methode), std::move(chemin), std::move(corps_envoye)));
  }
  ContexteServeur contexte;
};

TEST_F(EquipeRoutage, TableDeRoutage) {
  struct Cas {
    std::string methode, chemin;
    int statut;
    std::string type, corps;  // corps "*" : not checked here
  };
  const std::string page(PAGE_MARQUEE);
  // OPTIONS answers 204 on any path; GET on an unknown API path serves the page while other
  // methods get 405, and "get" in lower case is refused. A path with ".." is 404, a missing file
  // gets the page, and logout answers 200 even without a token.
  const std::vector<Cas> cas = {
      {"OPTIONS", "/api/wifi/mutate", 204, "text/plain", ""},
      {"OPTIONS", "/n/importe/quoi", 204, "text/plain", ""},
      {"GET", "/api/wifi/login", 200, "text/html; charset=utf-8", page},
      {"GET", "/api/wifi/inconnu", 200, "text/html; charset=utf-8", page},
      {"POST", "/api/wifi/inconnu", 405, "text/plain", "Method Not Allowed"},
      {"PUT", "/api/wifi/snapshot", 405, "text/plain", "Method Not Allowed"},
      {"get", "/api/wifi/info", 405, "text/plain", "Method Not Allowed"},
      {"DELETE", "/", 405, "text/plain", "Method Not Allowed"},
      {"GET", "/", 200, "text/html; charset=utf-8", page},
      {"HEAD", "/", 200, "text/html; charset=utf-8", page},
      {"GET", "/rejoindre-equipe", 200, "text/html; charset=utf-8", page},
      {"GET", "/rejoindre-equipe/123456", 200, "text/html; charset=utf-8", page},
      {"GET", "/modules/module1", 200, "text/html; charset=utf-8", page},
      {"GET", "/assets/../index.html", 404, "text/plain", "Not Found"},
      {"GET", "/assets/app.js", 200, "application/javascript; charset=utf-8", "console.log(1)"},
      {"HEAD", "/icones/a.svg", 200, "image/svg+xml", "<svg/>"},
      {"GET", "/manquant.png", 200, "text/html; charset=utf-8", page},
      {"GET", "/api/wifi/snapshot", 401, "application/json; charset=utf-8",
       R"({"erreur":"Jeton de session manquant.","ok":false})"},
      {"POST", "/api/wifi/mutate", 401, "application/json; charset=utf-8",
       R"({"erreur":"Jeton de session manquant.","ok":false})"},
      {"POST", "/api/wifi/logout", 200, "application/json; charset=utf-8", R"({"ok":true})"},
      {"GET", "/api/wifi/salt", 404, "application/json; charset=utf-8", "*"},
      {"POST", "/api/wifi/login", 401, "application/json; charset=utf-8", "*"},
      {"POST", "/api/wifi/rejoindre", 404, "application/json; charset=utf-8", "*"},
      {"GET", "/api/wifi/info", 200, "application/json; charset=utf-8",
       R"({"app_nom":"KOVALI Moziba Pro","app_version":"2.0.0","mode_principal":true,"revision":1,)"
       R"("structure_nom":"Tontine des Marchandes"})"},
  };
  for (const auto& c : cas) {
    const auto reponse = demander(c.methode, c.chemin);
    EXPECT_EQ(reponse.statut, c.statut) << c.methode << " " << c.chemin;
    EXPECT_EQ(reponse.type_media, c.type) << c.methode << " " << c.chemin;
    // Bodies marked "*" depend on the login and invitation logic and are checked elsewhere.
    if (c.corps != "*") {
      EXPECT_EQ(reponse.octets_corps(), c.corps) << c.methode << " " << c.chemin;
    }
  }
}

TEST_F(EquipeRoutage, NomDeStructureParDefaut) {
  // A structure with no name, or with a non-string name, falls back to the default name.
  for (const char* structure : {R"({})", R"({"nomOrganisme":12})"}) {
    contexte.partage->etat.structure = json::parse(structure);
    EXPECT_EQ(corps(demander("GET", "/api/wifi/info"))["structure_nom"], "Mon Entreprise") << structure;
  }
}

TEST_F(EquipeRoutage, MarqueurDePage) {
  struct Cas {
    std::string page, attendu;
  };
  const std::string m(MARQUEUR_PAGE);
  // A page without "</head>" gets the marker in front; every "</head>" gets it, even one inside a
  // template; an invalid byte is replaced before serving.
  const std::vector<Cas> cas = {
      {"<p>sans tete</p>", m + "<p>sans tete</p>"},
      {"<head></head><template></head></template>", "<head>" + m + "</head><template>" + m + "</head></template>"},
      {"\xFF</head>", "\xEF\xBF\xBD" + m + "</head>"},
  };
  EXPECT_EQ(m.size(), 44U);
  for (const auto& c : cas) {
    contexte.interface = fausse_interface(c.page);
    EXPECT_EQ(demander("GET", "/").corps, c.attendu) << c.page;
  }
  // With no embedded interface, a route of the page is 404 with its own message and any other file
  // is a plain "Not Found".
  contexte.interface = nullptr;
  const auto sans = demander("GET", "/rejoindre-equipe");
  EXPECT_EQ(sans.statut, 404);
  EXPECT_EQ(sans.corps, "index.html introuvable");
  EXPECT_EQ(demander("GET", "/x.js").corps, "Not Found") << "nothing embedded and no ../dist file";
}

TEST_F(EquipeRoutage, MarqueurSurChaqueCheminDeLaPage) {
  // Routes of the page, the page by its own name, and a missing file answered with the page.
  for (const char* chemin : {"/", "/rejoindre-equipe", "/rejoindre-equipe/abc", "/tableau", "/index.html",
                             "/INDEX.HTML", "/absent.png", "/assets/absent.js", "/%69ndex.html"}) {
    const auto reponse = demander("GET", chemin);
    EXPECT_EQ(reponse.statut, 200) << chemin;
    EXPECT_EQ(reponse.corps, PAGE_MARQUEE) << chemin;
  }
  EXPECT_EQ(demander("GET", "/assets/app.js").octets_corps(), "console.log(1)") << "other files stay as they are";
}

TEST(EquipeHote, SeulesLesAdressesIpEtLocalhost) {
  struct Cas {
    std::optional<std::string> host;
    bool autorise;
  };
  // Allowed are IPv4 literals, "localhost" in any case and bracketed IPv6, each with an optional
  // port from 1 to 65535. Refused are zone ids, unbracketed IPv6, other names, a trailing dot,
  // partial addresses, an empty, non-numeric or too large port, an empty host and a missing one.
  const Cas cas[] = {
      {"192.168.1.20", true},        {"192.168.1.20:47820", true}, {"127.0.0.1", true},
      {"127.0.0.1:65535", true},     {"10.0.0.7:1", true},         {"localhost", true},
      {"LocalHost:47820", true},     {"[::1]", true},              {"[::1]:47820", true},
      {"[fe80::1%25wlan0]", false},  {"[2001:db8::7]:80", true},   {"::1", false},
      {"piege.example", false},      {"piege.example:47820", false}, {"localhost.", false},
      {"localhost.piege.example", false}, {"192.168.1.20.nip.io", false}, {"1.2.3", false},
      {"192.168.1.20:", false},      {"192.168.1.20:99999", false}, {"192.168.1.20:80x", false},
      {"[::1", false},               {"[::1]x", false},            {"", false},
      {std::nullopt, false},
  };
  for (const auto& c : cas) EXPECT_EQ(hote_autorise(c.host), c.autorise) << c.host.value_or("(absent)");
}

TEST_F(EquipeRoutage, HoteRefuseAvantToutLeReste) {
  // The 421 comes even for the static page and for login, before routing.
  for (const char* chemin : {"/api/wifi/info", "/", "/api/wifi/login"}) {
    LanRequest requete = demande("GET", chemin);
    requete.host = "piege.example";
    const auto reponse = repondre(contexte, requete);
    EXPECT_EQ(reponse.statut, 421) << chemin;
    EXPECT_EQ(corps(reponse)["erreur"], std::string(MSG_HOTE_REFUSE));
  }
}

TEST(EquipeLimiteur, DelaisQuiDoublentPuisOubli) {
  LimiteurEssais limiteur({.essais_libres = 3, .attente_initiale_ms = 1000, .attente_max_ms = 8000,
                           .oubli_ms = 60000, .entrees_max = 8});
  const std::uint64_t t = 1'000'000;
  // Failures at the same instant: free, free, free, then 1 s, 2 s, 4 s, 8 s, capped at 8 s.
  const std::optional<std::uint64_t> attendu[] = {std::nullopt, std::nullopt, std::nullopt, 1000, 2000, 4000, 8000, 8000};
  for (const auto& attente : attendu) {
    limiteur.echec("adresse:a", t);
    EXPECT_EQ(limiteur.attente("adresse:a", t), attente);
  }
  // One millisecond before the lock ends, 1 ms remains.
  EXPECT_EQ(limiteur.attente("adresse:a", t + 7999), 1U);
  EXPECT_EQ(limiteur.attente("adresse:a", t + 8000), std::nullopt) << "the lock ends";
  EXPECT_EQ(limiteur.attente("adresse:b", t), std::nullopt) << "another key is untouched";
  // Still counted after the lock: the next failure locks for the maximum again.
  limiteur.echec("adresse:a", t + 8000);
  EXPECT_EQ(limiteur.attente("adresse:a", t + 8000), 8000U);
  // Idle past the forgetting delay: counted from zero.
  limiteur.echec("adresse:a", t + 8000 + 8000 + 60000);
  EXPECT_EQ(limiteur.attente("adresse:a", t + 8000 + 8000 + 60000), std::nullopt);
  // A success forgets the failures.
  for (int i = 0; i < 4; ++i) limiteur.echec("compte:awa", t);
  EXPECT_TRUE(limiteur.attente("compte:awa", t).has_value());
  limiteur.succes("compte:awa");
  EXPECT_EQ(limiteur.attente("compte:awa", t), std::nullopt);
}

TEST(EquipeLimiteur, TableBorneeAvecDebordementPartage) {
  LimiteurEssais limiteur({.essais_libres = 1, .attente_initiale_ms = 1000, .attente_max_ms = 1000,
                           .oubli_ms = 60000, .entrees_max = 8});
  const std::uint64_t t = 1'000'000;
  // 100 keys against entrees_max 8: the keys that find no room land on the shared overflow key,
  // whose many failures exceed the single free one.
  for (int i = 0; i < 100; ++i) limiteur.echec("adresse:" + std::to_string(i), t);
  EXPECT_LE(limiteur.taille(), 8U);
  // The flood shares the overflow key, which is locked: a new address is refused at once.
  EXPECT_TRUE(limiteur.attente("adresse:nouvelle", t).has_value());
  EXPECT_FALSE(limiteur.attente("adresse:0", t).has_value()) << "keys already held keep their own count";
  // Once the old keys are forgotten, new ones get their own place again.
  limiteur.echec("adresse:tardive", t + 61000 + 1000);
  EXPECT_LE(limiteur.taille(), 8U);
  EXPECT_FALSE(limiteur.attente("adresse:tardive", t + 61000 + 1000).has_value());
}

// However many answers serve an embedded file, they hold its one copy; a client that takes
// Brotli gets the compressed body the executable carries.
TEST_F(EquipeRoutage, FichierServiDepuisSaSeuleCopie) {
  const auto contenu = std::make_shared<const std::string>(std::string(1U << 20, 'j'));
  contexte.interface = [contenu](std::string_view chemin) -> std::optional<FichierInterface> {
    if (chemin != "/assets/gros.js") return std::nullopt;
    // The shared string is the body; "octets-brotli" is the compressed body offered to clients
    // that accept Brotli.
    return FichierInterface(contenu, "application/javascript; charset=utf-8", "octets-brotli");
  };
  std::vector<ReponseLan> reponses;
  for (int i = 0; i < 100; ++i) reponses.push_back(demander("GET", "/assets/gros.js"));
  for (const auto& r : reponses) {
    ASSERT_EQ(r.statut, 200);
    EXPECT_EQ(r.octets_corps().data(), contenu->data());
    EXPECT_EQ(r.octets_corps().size(), contenu->size());
  }
  // 102 holders: the local pointer, the capture inside contexte.interface, and one per answer.
  EXPECT_EQ(contenu.use_count(), 102) << "ours, the resolver's, one share per answer: no copy";
  // 1 048 576 is the 1 << 20 bytes of the file.
  EXPECT_NE(tete_reponse(reponses[0]).find("Content-Length: 1048576\r\n"), std::string::npos);

  struct Cas {
    std::string accept_encoding;
    bool brotli;
  };
  // "br;q=0" refuses Brotli and "*" accepts it.
  for (const auto& c : std::vector<Cas>{{"gzip, deflate, br", true}, {"br;q=0, gzip", false}, {"gzip", false}, {"*", true}}) {
    LanRequest requete = demande("GET", "/assets/gros.js");
    requete.accept_encoding = c.accept_encoding;
    const ReponseLan r = repondre(contexte, requete);
    EXPECT_EQ(r.octets_corps() == "octets-brotli", c.brotli) << c.accept_encoding;
    EXPECT_EQ(tete_reponse(r).find("Content-Encoding: br\r\n") != std::string::npos, c.brotli) << c.accept_encoding;
  }
}

TEST(EquipeLimiteur, ClesBorneesEnOctets) {
  const std::string immense(4U << 20, 'a');
  // The two keys are the same but for the last byte, so bounding must keep the end in play.
  const std::string autre_immense = immense.substr(0, immense.size() - 1) + "b";
  EXPECT_EQ(cle_bornee("adresse:10.0.0.9"), "adresse:10.0.0.9") << "a short key is kept as it is";
  EXPECT_LE(cle_bornee("compte:" + immense).size(), CLE_MAX_OCTETS);
  // Keys differing only past the kept length still come out distinct.
  EXPECT_NE(cle_bornee("compte:" + immense), cle_bornee("compte:" + autre_immense)) << "same start, other key";

  // With no free failures, the first failure locks for 1 000 ms.
  LimiteurEssais limiteur({.essais_libres = 0, .attente_initiale_ms = 1000, .attente_max_ms = 1000,
                           .oubli_ms = 60000, .entrees_max = 8});
  limiteur.echec("compte:" + immense, 5000);
  EXPECT_EQ(limiteur.attente("compte:" + immense, 5000), 1000U) << "the long key keeps its count";
  EXPECT_EQ(limiteur.attente("compte:" + autre_immense, 5000), std::nullopt);
  limiteur.succes("compte:" + immense);
  EXPECT_EQ(limiteur.attente("compte:" + immense, 5000), std::nullopt);
}

// A token that cannot name a session is refused without the state lock: with the lock held
// elsewhere, the answer still comes.
TEST_F(EquipeRoutage, JetonMalFormeRefuseSansLeVerrou) {
  struct Cas {
    std::string jeton;
    std::string erreur;
  };
  // Each bad token differs from 64 lowercase hex characters by length, by case, or by a character
  // outside hex, and the largest is 64 KiB.
  const std::vector<Cas> cas = {
      {"", "Jeton de session manquant."},
      {std::string(63, 'a'), "Session inconnue ou expirée."},
      {std::string(65, 'a'), "Session inconnue ou expirée."},
      {std::string(64, 'A'), "Session inconnue ou expirée."},
      {std::string(63, 'a') + "g", "Session inconnue ou expirée."},
      {std::string(64 << 10, 'a'), "Session inconnue ou expirée."},
  };
  for (const auto& chemin : {"/api/wifi/snapshot", "/api/wifi/mutate"}) {
    for (const auto& c : cas) {
      LanRequest requete = demande(chemin == std::string("/api/wifi/snapshot") ? "GET" : "POST", chemin, "{}");
      requete.token = c.jeton;
      // The test thread holds the state lock while the answer is computed on another thread.
      std::unique_lock verrou(contexte.partage->verrou);
      auto reponse = std::async(std::launch::async, [&] { return repondre(contexte, requete); });
      const bool a_temps = reponse.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
      // Unlocking before get lets a call that did wait on the lock finish instead of hanging the
      // test.
      verrou.unlock();
      EXPECT_TRUE(a_temps) << chemin << " " << c.jeton.size();
      const ReponseLan r = reponse.get();
      EXPECT_EQ(r.statut, 401) << chemin << " " << c.jeton.size();
      EXPECT_EQ(corps(r)["erreur"], c.erreur) << chemin << " " << c.jeton.size();
    }
  }
  LanRequest sortie = demande("POST", "/api/wifi/logout");
  // Logout with a 64 KiB token still answers 200 while the lock is held.
  sortie.token = std::string(64 << 10, 'z');
  std::unique_lock verrou(contexte.partage->verrou);
  auto reponse = std::async(std::launch::async, [&] { return repondre(contexte, sortie); });
  EXPECT_EQ(reponse.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  verrou.unlock();
  EXPECT_EQ(reponse.get().statut, 200);
}

TEST_F(EquipeRoutage, EssaisLimitesParAdresseEtParCompte) {
  std::int64_t maintenant = T0;
  contexte.horloge_ms = [&] { return maintenant; };
  auto envoyer = [&](std::string methode, std::string chemin, std::string adresse, std::string corps_envoye = "",
                     std::string query = "") {
    LanRequest requete = demande(std::move(methode), std::move(chemin), std::move(corps_envoye), std::move(query));
    requete.adresse = std::move(adresse);
    return repondre(contexte, requete);
  };
  const std::string mauvais_pin = R"({"identifiant":"awa","pin_hash_hex":"faux"})";
  const std::string bon = R"({"identifiant":"awa","pin_hash_hex":"pin-awa","mot_de_passe_hash_hex":"mdp-awa"})";
  // Five free failures, each with its own message, then 429 before any check.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(corps(envoyer("POST", "/api/wifi/login", "10.0.0.9", mauvais_pin))["erreur"], "Code PIN incorrect.");
  // The sixth failure is still checked and counted, after which a correct login from that address
  // is refused with 429 before any check.
  EXPECT_EQ(envoyer("POST", "/api/wifi/login", "10.0.0.9", mauvais_pin).statut, 401);
  const auto bloquee = envoyer("POST", "/api/wifi/login", "10.0.0.9", bon);
  EXPECT_EQ(bloquee.statut, 429);
  EXPECT_EQ(corps(bloquee)["erreur"], "Trop de tentatives échouées. Réessayez dans 1 seconde.");
  // The account is slowed from any address; another account from another address is not.
  EXPECT_EQ(envoyer("POST", "/api/wifi/login", "10.0.0.10", bon).statut, 429);
  EXPECT_EQ(envoyer("POST", "/api/wifi/login", "10.0.0.10",
                    R"({"identifiant":"binta","pin_hash_hex":"pin-binta","mot_de_passe_hash_hex":"mdp-binta"})")
                .statut,
            200);
  // The guesser goes on as soon as each of its locks ends: its own lock doubles (2 s, then
  // 4 s), while the account's owner never waits more than 2 s.
  maintenant += 1000;
  EXPECT_EQ(envoyer("POST", "/api/wifi/login", "10.0.0.9", mauvais_pin).statut, 401);
  maintenant += 2000;
  EXPECT_EQ(envoyer("POST", "/api/wifi/login", "10.0.0.9", mauvais_pin).statut, 401);
  EXPECT_EQ(corps(envoyer("POST", "/api/wifi/login", "10.0.0.10", bon))["erreur"],
            "Trop de tentatives échouées. Réessayez dans 2 secondes.");
  maintenant += 2000;
  // After 2 000 ms more the owner's wait is over, while the guessing address, locked for longer,
  // still gets 429.
  EXPECT_EQ(envoyer("POST", "/api/wifi/login", "10.0.0.10", bon).statut, 200) << "the owner gets in";
  EXPECT_EQ(envoyer("POST", "/api/wifi/login", "10.0.0.9", bon).statut, 429) << "the guesser stays locked";

  // Invitation codes and salts: per address.
  for (int i = 0; i < 6; ++i) envoyer("POST", "/api/wifi/rejoindre", "10.0.0.11", R"({"code":"000000"})");
  EXPECT_EQ(envoyer("POST", "/api/wifi/rejoindre", "10.0.0.11", R"({"code":"111111"})").statut, 429);
  EXPECT_EQ(envoyer("POST", "/api/wifi/rejoindre", "10.0.0.12", R"({"code":"111111"})").statut, 200);
  // Each salt request names a different identifier, so the lock that follows is counted per
  // address.
  for (int i = 0; i < 6; ++i) envoyer("GET", "/api/wifi/salt", "10.0.0.13", "", "identifiant=x" + std::to_string(i));
  EXPECT_EQ(envoyer("GET", "/api/wifi/salt", "10.0.0.13", "", "identifiant=awa").statut, 429);
  EXPECT_EQ(envoyer("GET", "/api/wifi/salt", "10.0.0.14", "", "identifiant=awa").statut, 200);
}

// A change the disk refused is not acknowledged; the phone's resend, once the disk takes it, is.
TEST_F(EquipeRoutage, ModificationNonEcriteSurLeDisquePasAcquittee) {
  DossierTemporaire dossier;
  contexte.dossier_local = dossier.dossier();
  const auto connexion = demander("POST", "/api/wifi/login",
                                  R"({"identifiant":"binta","pin_hash_hex":"pin-binta","mot_de_passe_hash_hex":"mdp-binta"})");
  ASSERT_EQ(connexion.statut, 200);
  const std::string jeton = corps(connexion)["token"];
  const auto muter = [&] {
    LanRequest requete = demande("POST", "/api/wifi/mutate",
                                 R"({"type":"upsert","table":"module1","op_uuid":"op-disque","record":{"id":"f9"}})");
    requete.token = jeton;
    return repondre(contexte, requete);
  };
  // The application's folder becomes a file: the state file cannot be written.
  const auto dossier_app = dossier.chemin / "KOVALI";
  std::filesystem::remove_all(dossier_app);
  // A plain file where the application's folder should be makes the state file impossible to
  // write.
  std::ofstream(dossier_app) << "un fichier là où il faudrait un dossier";

  const auto refusee = muter();
  // The change is answered 503 rather than acknowledged.
  EXPECT_EQ(refusee.statut, 503);
  EXPECT_EQ(corps(refusee)["erreur"], "L’ordinateur du propriétaire n’a pas pu enregistrer sur son disque. Réessayez dans un instant.");

  std::filesystem::remove(dossier_app);
  const auto renvoyee = muter();
  EXPECT_EQ(renvoyee.statut, 200);
  // The resend with the same op_uuid is reported idempotent, and the file then holds that single
  // change.
  EXPECT_EQ(corps(renvoyee)["idempotent"], true);
  std::ifstream fichier(dossier_app / "com.kovali.moziba_pro" / "wifi_file.log");
  std::string ligne;
  ASSERT_TRUE(std::getline(fichier, ligne));
  EXPECT_EQ(json::parse(ligne)["op_uuid"], "op-disque");
  EXPECT_FALSE(std::getline(fichier, ligne)) << "one line for the change";
}

TEST(EquipeReponse, TeteExacte) {
  // Every answer ends with no-store caching and Connection: close, and an empty body gives
  // Content-Length 0.
  EXPECT_EQ(tete_reponse({204, "text/plain", ""}),
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  const std::vector<std::pair<int, std::string>> raisons = {
      {200, "OK"},        {204, "No Content"}, {400, "Bad Request"},       {401, "Unauthorized"},
      {403, "Forbidden"}, {404, "Not Found"},  {405, "Method Not Allowed"}, {409, "Conflict"},
      {500, "Internal Server Error"}, {418, "Internal Server Error"},
  };
  for (const auto& [statut, texte] : raisons) {
    EXPECT_TRUE(tete_reponse({statut, "x", "abc"})
                    .starts_with("HTTP/1.1 " + std::to_string(statut) + " " + texte + "\r\nContent-Type: x\r\n"
                                 "Content-Length: 3\r\n"));
  }
  // Keys ascending at every depth, compact; invalid UTF-8 replaced rather than thrown.
  EXPECT_EQ(json_compact(json::parse(R"({"z":{"b":1,"a":[{"d":1,"c":2}]},"a":"é"})")),
            R"({"a":"é","z":{"a":[{"c":2,"d":1}],"b":1}})");
  EXPECT_EQ(json_compact(json("\xFF")), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace kovali::equipe
