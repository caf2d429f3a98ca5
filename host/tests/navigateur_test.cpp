#include <gtest/gtest.h>

#include "app/wifi_runtime.hpp"
#include "browser_mode/aiguillage.hpp"
#include "browser_mode/http.hpp"

using kovali::navigateur::Aiguillage;
using kovali::navigateur::analyser_entetes;
using kovali::navigateur::RequeteHttp;

namespace {

constexpr std::string_view JETON = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(EntetesHttp, AnalyseOuRefuse) {
  const auto r = analyser_entetes("GET /a?jeton=x%20y&b HTTP/1.1\r\nHost: 127.0.0.1:1\r\nCookie: a=1\r\nCOOKIE: b=2");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->chemin(), "/a");
  EXPECT_EQ(r->parametre("jeton"), "x y");
  EXPECT_EQ(r->parametre("b"), "");
  EXPECT_FALSE(r->parametre("c"));
  EXPECT_EQ(r->cookie("b"), "2");
  EXPECT_EQ(r->entete("host"), "127.0.0.1:1");

  for (std::string_view refuse : {
           "GET /a HTTP/1.1\r\nHost: a\r\nHost: b",                  // two Hosts
           "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2",  // two lengths
           "GET a HTTP/1.1", "GET /a HTTP/2", "GET /a", "GET /a HTTP/1.1\r\nSans deux-points",
           "GET /a HTTP/1.1\r\nNom avec espace: x",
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

  void SetUp() override {
    table.enregistrer({"echo", {{"texte", kovali::commandes::TypeArgument::texte}},
                       [](const nlohmann::json& a, kovali::WifiRuntime&) {
                         return kovali::commandes::Resultat::succes(a.at("texte"));
                       }});
    auto interface = [](std::string_view chemin) -> std::optional<kovali::FichierInterface> {
      if (chemin == "/app.js") return kovali::FichierInterface{"js", "text/javascript; charset=utf-8"};
      return kovali::FichierInterface{"<!doctype html><html><HEAD><title>K</title></head></html>",
                                      "text/html; charset=utf-8"};
    };
    aiguillage = std::make_unique<Aiguillage>(
        kovali::navigateur::ParametresAiguillage{47999, std::string(JETON), interface, &table, &runtime});
  }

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

  static std::string entete(const kovali::navigateur::ReponseHttp& r, std::string_view nom) {
    for (const auto& [n, v] : r.entetes) {
      if (n == nom) return v;
    }
    return {};
  }
};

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
  EXPECT_EQ(page.corps.find("<HEAD><script>"), page.corps.find("<HEAD>"));
  EXPECT_NE(page.corps.find("__KOVALI_HOTE__"), std::string::npos);
  EXPECT_NE(entete(page, "Content-Security-Policy").find("connect-src 'self'"), std::string::npos);
  EXPECT_NE(entete(page, "Content-Security-Policy").find("'wasm-unsafe-eval'"), std::string::npos);
  const auto script = requete("GET", "/app.js", {{"host", "localhost:47999"}});
  EXPECT_EQ(script.corps, "js");
  EXPECT_EQ(entete(script, "Content-Security-Policy"), "");
  const auto tete = requete("HEAD", "/", {{"host", "localhost:47999"}});
  EXPECT_TRUE(tete.sans_corps);
  EXPECT_EQ(tete.serialiser().find("__KOVALI_HOTE__"), std::string::npos);
  EXPECT_EQ(requete("GET", "/", {{"host", "127.0.0.1:47998"}}).statut, 403);
  EXPECT_EQ(requete("DELETE", "/", {{"host", "127.0.0.1:47999"}}).statut, 405);
}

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
    EXPECT_EQ(r.statut, c.statut) << c.corps << " " << (c.entetes.size() > 2 ? c.entetes[2].second : "");
    EXPECT_EQ(entete(r, "Access-Control-Allow-Origin"), "");
    if (c.statut == 200) {
      EXPECT_EQ(r.corps, R"({"ok":true,"resultat":"é"})");
    }
  }
  EXPECT_EQ(requete("GET", "/__hote/invoke", {hote, jeton}).statut, 405);
}

}  // namespace
