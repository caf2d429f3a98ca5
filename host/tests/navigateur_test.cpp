/*
 * Tests for the browser mode's router, Aiguillage, which serves the interface and the
 * "/__hote/invoke" bridge to a host on a fixed port behind a 64-character token. A fixture
 * registers two commands in a command table and supplies an interface that returns one script or
 * one HTML page. Requests are built by hand and passed to repondre, or to examiner and
 * taille_max_corps, which decide from the head alone before any body is read. The cases cover the
 * token cookie and redirect, the script and security policy injected into pages, one-time path
 * decoding, origin and token checks on the bridge, the body size caps and the in-place argument
 * reader.
 */
#include <gtest/gtest.h>

#include <variant>

#include "app/wifi_runtime.hpp"
#include "browser_mode/aiguillage.hpp"
#include "browser_mode/http.hpp"

using kovali::navigateur::Aiguillage;
using kovali::navigateur::ReponseHttp;
using kovali::navigateur::RequeteHttp;
using kovali::navigateur::TAILLE_MAX_CORPS;
using kovali::navigateur::TAILLE_MAX_CORPS_PONT;

namespace {

// 64 characters, the length the fixture tests expect of a session token.
constexpr std::string_view JETON = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A head as the host's one reader parses it, seen by the bridge.
std::optional<RequeteHttp> analyser_entetes(std::string_view bloc) {
  // A blank line is appended so the host's parser sees a complete head; a head it refuses becomes
  // nullopt.
  const auto tete = kovali::equipe::analyser_tete(std::string(bloc) + "\r\n\r\n");
  return tete ? kovali::navigateur::requete_de(tete->requete) : std::nullopt;
}

TEST(EntetesHttp, AnalyseOuRefuse) {
  // "%20" in the query decodes to a space, a bare key reads as "", and both cookie headers are
  // kept despite differing case, so b is still found.
  const auto r = analyser_entetes("GET /a?jeton=x%20y&b HTTP/1.1\r\nHost: 127.0.0.1:1\r\nCookie: a=1\r\nCOOKIE: b=2");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->chemin(), "/a");
  EXPECT_EQ(r->parametre("jeton"), "x y");
  EXPECT_EQ(r->parametre("b"), "");
  EXPECT_FALSE(r->parametre("c"));
  EXPECT_EQ(r->cookie("b"), "2");
  EXPECT_EQ(r->entete("host"), "127.0.0.1:1");

  // Duplicate Host or Content-Length headers, a target without a leading "/", HTTP/2 and a missing
  // version are each refused.
  for (std::string_view refuse : {
           "GET /a HTTP/1.1\r\nHost: a\r\nHost: b",                  // two Hosts
           "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2",  // two lengths
           "GET a HTTP/1.1", "GET /a HTTP/2", "GET /a",
       }) {
    EXPECT_FALSE(analyser_entetes(refuse)) << refuse;
  }
}

// Browser mode over a one-page interface, with no command run for real.
class ModeNavigateur : public testing::Test {
 protected:
  kovali::WifiRuntime runtime;
  kovali::commandes::TableCommandes table;
  std::unique_ptr<Aiguillage> aiguillage;

  // "echo" returns its text argument unchanged; the large-body command stands in for the save and
  // answers only the length of its argument.
  void SetUp() override {
    table.enregistrer({"echo", {{"texte", kovali::commandes::TypeArgument::texte}},
                       [](const nlohmann::json& a, kovali::WifiRuntime&) {
                         return kovali::Resultat<nlohmann::json>(a.at("texte"));
                       }});
    // Stands for the file save: answers the length of what it was given.
    table.enregistrer({std::string(kovali::navigateur::COMMANDE_GROS_CORPS), {{"contenuBase64", kovali::commandes::TypeArgument::texte}},
                       [](const nlohmann::json& a, kovali::WifiRuntime&) {
                         return kovali::Resultat<nlohmann::json>(a.at("contenuBase64").get_ref<const std::string&>().size());
                       }});
    // Every path other than "/app.js" gets the HTML page, much as the real interface falls back to
    // its index.
    auto interface = [](std::string_view chemin) -> std::optional<kovali::FichierInterface> {
      if (chemin == "/app.js") return kovali::FichierInterface{"js", "text/javascript; charset=utf-8"};
      return kovali::FichierInterface{"<!doctype html><html><HEAD><title>K</title></head></html>",
                                      "text/html; charset=utf-8"};
    };
    // Port 47999 is where this router listens; the Host check and the cookie name both depend on
    // it.
    aiguillage = std::make_unique<Aiguillage>(
        kovali::navigateur::ParametresAiguillage{47999, std::string(JETON), interface, &table, &runtime});
  }

  // Builds an HTTP/1.1 request from the given headers; callers pass lowercase header names, as the
  // parsed heads use.
  kovali::navigateur::ReponseHttp requete(std::string_view methode, std::string_view cible,
                                           std::vector<std::pair<std::string, std::string>> entetes,
                                           std::string corps = {}) {
    RequeteHttp r;
    r.methode = methode;
    r.cible = cible;
    r.version = "HTTP/1.1";
    for (auto& [nom, valeur] : entetes) r.entetes[nom] = valeur;
    r.corps = std::move(corps);
    return aiguillage->repondre(r);
  }

  // Case-sensitive match on response header names; an absent header reads as "", which the tests
  // use to assert it was not sent.
  static std::string entete(const kovali::navigateur::ReponseHttp& r, std::string_view nom) {
    for (const auto& [n, v] : r.entetes) {
      if (n == nom) return v;
    }
    return {};
  }
};

// A good token in the query sets a cookie named after the port and redirects to "/" with 303,
// removing the token from the address bar; a wrong token simply serves the page, with no cookie.
TEST_F(ModeNavigateur, LeJetonValideDonneLeCookieEtRenvoieALaRacine) {
  const auto r = requete("GET", "/?jeton=" + std::string(JETON), {{"host", "127.0.0.1:47999"}});
  EXPECT_EQ(r.statut, 303);
  EXPECT_EQ(entete(r, "Location"), "/");
  EXPECT_EQ(entete(r, "Set-Cookie"), "kovali_jeton_47999=" + std::string(JETON) + "; Path=/; HttpOnly; SameSite=Strict");
  const auto faux = requete("GET", "/?jeton=faux", {{"host", "127.0.0.1:47999"}});
  EXPECT_EQ(faux.statut, 200);
  EXPECT_EQ(entete(faux, "Set-Cookie"), "");
}

TEST_F(ModeNavigateur, LaPageRecoitLeScriptDuPontEtLaPolitiqueDeSecurite) {
  const auto page = requete("GET", "/", {{"host", "localhost:47999"}});
  EXPECT_EQ(page.statut, 200);
  // The bridge script is placed right after the head tag even when it is written in uppercase.
  EXPECT_EQ(page.corps.find("<HEAD><script>"), page.corps.find("<HEAD>"));
  EXPECT_NE(page.corps.find("__KOVALI_HOTE__"), std::string::npos);
  EXPECT_NE(entete(page, "Content-Security-Policy").find("connect-src 'self'"), std::string::npos);
  EXPECT_NE(entete(page, "Content-Security-Policy").find("'wasm-unsafe-eval'"), std::string::npos);
  const auto script = requete("GET", "/app.js", {{"host", "localhost:47999"}});
  EXPECT_EQ(script.corps, "js");
  // Only HTML answers carry the security policy.
  EXPECT_EQ(entete(script, "Content-Security-Policy"), "");
  const auto tete = requete("HEAD", "/", {{"host", "localhost:47999"}});
  EXPECT_TRUE(tete.sans_corps);
  // A HEAD answer keeps its no-body flag through the conversion for the LAN writer.
  EXPECT_TRUE(kovali::navigateur::en_reponse_lan(tete).sans_corps) << "the writer sends the length, not the page";
  // A Host naming another port is refused with 403, and an unsupported method gets 405.
  EXPECT_EQ(requete("GET", "/", {{"host", "127.0.0.1:47998"}}).statut, 403);
  EXPECT_EQ(requete("DELETE", "/", {{"host", "127.0.0.1:47999"}}).statut, 405);
}

// "%2520" decodes once to "%20", "+" stays "+", "%C3%A9" becomes its UTF-8 bytes, and the query is
// dropped before the interface sees the path.
TEST_F(ModeNavigateur, LeCheminDeLInterfaceEstDecodeUneSeuleFois) {
  std::vector<std::string> demandes;
  Aiguillage seul({47999, std::string(JETON),
                   [&](std::string_view chemin) -> std::optional<kovali::FichierInterface> {
                     demandes.emplace_back(chemin);
                     return kovali::FichierInterface{"x", "text/plain"};
                   },
                   &table, &runtime});
  for (const char* cible : {"/logo%2520app.png?v=2", "/a+b.js", "/caf%C3%A9"}) {
    RequeteHttp r;
    r.methode = "GET";
    r.cible = cible;
    r.version = "HTTP/1.1";
    r.entetes["host"] = "127.0.0.1:47999";
    EXPECT_EQ(seul.repondre(r).statut, 200) << cible;
  }
  EXPECT_EQ(demandes, (std::vector<std::string>{"/logo%20app.png", "/a+b.js", "/caf\xC3\xA9"}));
}

// The token may come in the header or in this port's cookie; a cookie for another port, a token
// wrong in one character, an Origin of "null", a same-site fetch or a Host with a suffix are each
// refused with 403. A wrong content type, bad JSON, a wrongly typed argument or a missing command
// each give 400.
TEST_F(ModeNavigateur, LePontNExecuteQueLesAppelsAuthentifiesDeLaMemeOrigine) {
  const std::string corps = R"({"commande":"echo","arguments":{"texte":"é"}})";
  const std::pair<std::string, std::string> hote{"host", "127.0.0.1:47999"}, json{"content-type", "application/json"},
      jeton{"x-kovali-jeton", std::string(JETON)};
  struct Cas {
    std::vector<std::pair<std::string, std::string>> entetes;
    std::string corps;
    int statut;
  };
  const std::vector<Cas> cas = {
      {{hote, json, jeton}, corps, 200},
      {{hote, json, {"cookie", "autre=1; kovali_jeton_47999=" + std::string(JETON)}}, corps, 200},
      {{hote, json, {"origin", "http://localhost:47999"}, {"sec-fetch-site", "same-origin"}, jeton}, corps, 200},
      {{hote, json}, corps, 403},
      {{hote, json, {"cookie", "kovali_jeton_47998=" + std::string(JETON)}}, corps, 403},  // another port's cookie
      {{hote, json, {"x-kovali-jeton", std::string(JETON.substr(1)) + "0"}}, corps, 403},
      {{hote, json, {"origin", "null"}, jeton}, corps, 403},
      {{hote, json, {"sec-fetch-site", "same-site"}, jeton}, corps, 403},
      {{{"host", "127.0.0.1.evil:47999"}, json, jeton}, corps, 403},
      {{hote, {"content-type", "text/plain"}, jeton}, corps, 400},
      {{hote, json, jeton}, "pas du json", 400},
      {{hote, json, jeton}, R"({"commande":"echo","arguments":{"texte":1}})", 400},
      {{hote, json, jeton}, R"({"arguments":{}})", 400},
  };
  for (const auto& c : cas) {
    const auto r = requete("POST", "/__hote/invoke", c.entetes, c.corps);
    // The third header, when present, is the one that varies between cases, so it labels the
    // failure.
    EXPECT_EQ(r.statut, c.statut) << c.corps << " " << (c.entetes.size() > 2 ? c.entetes[2].second : "");
    // No answer from the bridge ever allows another origin.
    EXPECT_EQ(entete(r, "Access-Control-Allow-Origin"), "");
    if (c.statut == 200) {
      EXPECT_EQ(r.corps, R"({"ok":true,"resultat":"é"})");
    }
  }
  // The bridge accepts only POST.
  EXPECT_EQ(requete("GET", "/__hote/invoke", {hote, jeton}).statut, 405);
}

// A backup's save is the one large body: the interface's longest text must pass, nothing else may
// come near it, and no one without the token may send more than the general cap.
TEST_F(ModeNavigateur, SeulLEnregistrementAuthentifieDUnFichierPasseLaLimiteGenerale) {
  // Every body the browser can build fits under the bridge's cap.
  EXPECT_GE(TAILLE_MAX_CORPS_PONT, kovali::navigateur::LONGUEUR_MAX_TEXTE_NAVIGATEUR);
  const std::string jeton(JETON);
  // Builds a head only: the body size is chosen before any body exists.
  const auto entetes = [&](std::string_view cible, std::string_view methode, std::string authentification) {
    RequeteHttp r;
    r.methode = methode;
    r.cible = cible;
    r.version = "HTTP/1.1";
    r.entetes = {{"host", "127.0.0.1:47999"}, {"content-type", "application/json"}};
    if (!authentification.empty()) r.entetes["x-kovali-jeton"] = std::move(authentification);
    return r;
  };
  // Only an authenticated same-origin POST to the bridge is granted the larger cap; all the others
  // below get 0.
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/__hote/invoke", "POST", jeton)), TAILLE_MAX_CORPS_PONT);
  // Nothing is kept for the body of a request that is to be refused, or that takes none.
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/__hote/invoke", "POST", "")), 0U);
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/__hote/invoke", "POST", jeton.substr(1) + "0")), 0U);
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/", "POST", jeton)), 0U);
  auto etrangere = entetes("/__hote/invoke", "POST", jeton);
  etrangere.entetes["origin"] = "http://exemple.org";
  EXPECT_EQ(aiguillage->taille_max_corps(etrangere), 0U);
  auto autre_hote = entetes("/__hote/invoke", "POST", jeton);
  autre_hote.entetes["host"] = "exemple.org:47999";
  EXPECT_EQ(aiguillage->taille_max_corps(autre_hote), 0U);

  // Just above the general cap: the save goes through, any other command is refused.
  const std::string gros(TAILLE_MAX_CORPS, 'A');
  const auto appel = [&](std::string_view commande, std::string_view argument) {
    return requete("POST", "/__hote/invoke", {{"host", "127.0.0.1:47999"}, {"content-type", "application/json"}, {"x-kovali-jeton", jeton}},
                   R"({"commande":")" + std::string(commande) + R"(","arguments":{")" + std::string(argument) + R"(":")" + gros + R"("}})");
  };
  const auto enregistre = appel(kovali::navigateur::COMMANDE_GROS_CORPS, "contenuBase64");
  EXPECT_EQ(enregistre.statut, 200);
  // The save reports the length of its argument, TAILLE_MAX_CORPS, showing the whole body arrived.
  EXPECT_EQ(enregistre.corps, R"({"ok":true,"resultat":)" + std::to_string(TAILLE_MAX_CORPS) + "}");
  const auto autre = appel("echo", "texte");
  // Any other command carrying the same body is refused with 413 and a JSON error.
  EXPECT_EQ(autre.statut, 413);
  EXPECT_EQ(autre.corps, R"({"erreur":"Corps trop volumineux pour cette commande.","ok":false})");
}

// Read in place or left to the JSON parser: either way the same arguments as the parser gives.
TEST(LectureEnPlace, MemeResultatQueLAnalyseurOuRien) {
  struct Cas {
    std::string corps;
    bool en_place;
  };
  // The in-place reader accepts only the exact layout with a single unescaped "contenuBase64"
  // inside "arguments"; a spaced layout, an escape in the value, a duplicate key or a key outside
  // the arguments each make it decline.
  const std::vector<Cas> cas = {
      {R"({"commande":"enregistrer_fichier_local","arguments":{"dossierApp":"K","nomFichier":"a.json","contenuBase64":"TWE=","ouvrirApres":false}})", true},
      {R"({"commande":"e","arguments":{"contenuBase64":"","x":1}})", true},
      {R"({"commande":"e","arguments":{"nomFichier":"\"contenuBase64\":\"x","contenuBase64":"QQ=="}})", true},
      {R"({"commande":"e","arguments":{"\"contenuBase64":"QQ==","contenuBase64":"Qg=="}})", false},  // escaped quote before the key
      {R"({"commande":"e","arguments":{"contenuBase64":"QQ==","contenuBase64":""}})", false},          // twice: the last one counts
      {R"({"commande":"e","arguments":{"contenuBase64" : "QQ=="}})", false},                          // another layout
      {R"({"commande":"e","arguments":{ "contenuBase64":"QQ=="}})", false},
      {R"({"commande":"e","arguments":{"contenuBase64":"Q\u0051=="}})", false},                        // an escape in the value
      {R"({"commande":"e","contenuBase64":"QQ==","arguments":{}})", false},                            // not among the arguments
      {R"({"commande":"e","arguments":{"contenuBase64":"QQ=="})", false},                              // unfinished
      {R"({"commande":"e","arguments":"contenuBase64"})", false},
  };
  for (const auto& c : cas) {
    const auto lu = kovali::navigateur::analyser_sans_contenu(c.corps);
    EXPECT_EQ(lu.has_value(), c.en_place) << c.corps;
    if (lu) {
      // When it does answer, its result must equal what the full JSON parser gives.
      EXPECT_EQ(*lu, nlohmann::json::parse(c.corps)) << c.corps;
    }
  }
}

// From the head alone, before a byte of the body is read or kept: a request without the token
// gets its refusal at once, an authenticated call of the bridge names the length to read.
TEST_F(ModeNavigateur, LaTeteDecideDuCorpsAvantQuIlSoitLu) {
  struct Cas {
    bool authentifie;
    std::string longueur;
    // A status int means the head is answered at once; a size_t is the number of body bytes to
    // read.
    std::variant<int, std::size_t> attendu;  // a status given at once, or the body's length to read
  };
  const std::string jeton(JETON);
  // Without a token, any stated length is refused with 403 before reading, while no length means
  // nothing to read; with a token, lengths up to the bridge cap are read, one byte over gives 413,
  // and "12x" or "-1" give 400.
  for (const Cas& c : std::vector<Cas>{
           {false, "1", 403},
           {false, std::to_string(TAILLE_MAX_CORPS_PONT + 1), 403},
           {false, "", std::size_t{0}},
           {true, std::to_string(TAILLE_MAX_CORPS + 1), TAILLE_MAX_CORPS + 1},
           {true, std::to_string(TAILLE_MAX_CORPS_PONT), TAILLE_MAX_CORPS_PONT},
           {true, std::to_string(TAILLE_MAX_CORPS_PONT + 1), 413},
           {true, "12x", 400},
           {true, "-1", 400},
       }) {
    RequeteHttp tete;
    tete.methode = "POST";
    tete.cible = "/__hote/invoke";
    tete.version = "HTTP/1.1";
    tete.entetes = {{"host", "127.0.0.1:47999"}, {"content-type", "application/json"}};
    if (c.authentifie) tete.entetes["x-kovali-jeton"] = jeton;
    if (!c.longueur.empty()) tete.entetes["content-length"] = c.longueur;
    const auto examen = aiguillage->examiner(tete);
    if (const auto* statut = std::get_if<int>(&c.attendu)) {
      ASSERT_TRUE(std::holds_alternative<ReponseHttp>(examen)) << c.authentifie << " " << c.longueur;
      EXPECT_EQ(std::get<ReponseHttp>(examen).statut, *statut) << c.authentifie << " " << c.longueur;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::size_t>(examen)) << c.authentifie << " " << c.longueur;
      EXPECT_EQ(std::get<std::size_t>(examen), std::get<std::size_t>(c.attendu)) << c.authentifie << " " << c.longueur;
    }
  }
  RequeteHttp morceaux;
  morceaux.methode = "POST";
  morceaux.cible = "/__hote/invoke";
  morceaux.version = "HTTP/1.1";
  // No token is sent, yet the answer is 501 rather than 403: chunked bodies are refused before the
  // token is checked.
  morceaux.entetes = {{"host", "127.0.0.1:47999"}, {"transfer-encoding", "chunked"}};
  ASSERT_TRUE(std::holds_alternative<ReponseHttp>(aiguillage->examiner(morceaux)));
  EXPECT_EQ(std::get<ReponseHttp>(aiguillage->examiner(morceaux)).statut, 501);
}

}  // namespace
