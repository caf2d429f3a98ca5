#include <gtest/gtest.h>

#include <thread>

#include "app/wifi_runtime.hpp"
#include "browser_mode/aiguillage.hpp"
#include "browser_mode/http.hpp"
#include "platform/reseau.hpp"

using kovali::navigateur::Aiguillage;
using kovali::navigateur::analyser_entetes;
using kovali::navigateur::RequeteHttp;
using kovali::navigateur::TAILLE_MAX_CORPS;
using kovali::navigateur::TAILLE_MAX_CORPS_PONT;

namespace {

// Two connected loopback sockets: [0] the server's side, [1] the client's.
std::pair<kovali::plateforme::DescripteurFichier, kovali::plateforme::DescripteurFichier> paire_connectee() {
  namespace p = kovali::plateforme;
  auto ecoute = p::prise_tcp();
  EXPECT_EQ(p::ecouter(ecoute, 0x7F000001, 0, 1), 0);
  auto client = p::prise_tcp();
  EXPECT_EQ(p::connecter(client, 0x7F000001, p::adresse_locale(ecoute)->second), 0);
  return {p::accepter(ecoute, false), std::move(client)};
}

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
    // Stands for the file save: answers the length of what it was given.
    table.enregistrer({std::string(kovali::navigateur::COMMANDE_GROS_CORPS), {{"contenuBase64", kovali::commandes::TypeArgument::texte}},
                       [](const nlohmann::json& a, kovali::WifiRuntime&) {
                         return kovali::commandes::Resultat::succes(a.at("contenuBase64").get_ref<const std::string&>().size());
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

// A backup's save is the one large body: the interface's longest text must pass, nothing else may
// come near it, and no one without the token may send more than the general cap.
TEST_F(ModeNavigateur, SeulLEnregistrementAuthentifieDUnFichierPasseLaLimiteGenerale) {
  // Every body the browser can build fits under the bridge's cap.
  EXPECT_GE(TAILLE_MAX_CORPS_PONT, kovali::navigateur::LONGUEUR_MAX_TEXTE_NAVIGATEUR);
  const std::string jeton(JETON);
  const auto entetes = [&](std::string_view cible, std::string_view methode, std::string authentification) {
    RequeteHttp r;
    r.methode = methode;
    r.cible = cible;
    r.version = "HTTP/1.1";
    r.entetes = {{"host", "127.0.0.1:47999"}, {"content-type", "application/json"}};
    if (!authentification.empty()) r.entetes["x-kovali-jeton"] = std::move(authentification);
    return r;
  };
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/__hote/invoke", "POST", jeton)), TAILLE_MAX_CORPS_PONT);
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/__hote/invoke", "POST", "")), TAILLE_MAX_CORPS);
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/__hote/invoke", "POST", jeton.substr(1) + "0")), TAILLE_MAX_CORPS);
  EXPECT_EQ(aiguillage->taille_max_corps(entetes("/", "POST", jeton)), TAILLE_MAX_CORPS);
  auto etrangere = entetes("/__hote/invoke", "POST", jeton);
  etrangere.entetes["origin"] = "http://exemple.org";
  EXPECT_EQ(aiguillage->taille_max_corps(etrangere), TAILLE_MAX_CORPS);

  // Just above the general cap: the save goes through, any other command is refused.
  const std::string gros(TAILLE_MAX_CORPS, 'A');
  const auto appel = [&](std::string_view commande, std::string_view argument) {
    return requete("POST", "/__hote/invoke", {{"host", "127.0.0.1:47999"}, {"content-type", "application/json"}, {"x-kovali-jeton", jeton}},
                   R"({"commande":")" + std::string(commande) + R"(","arguments":{")" + std::string(argument) + R"(":")" + gros + R"("}})");
  };
  const auto enregistre = appel(kovali::navigateur::COMMANDE_GROS_CORPS, "contenuBase64");
  EXPECT_EQ(enregistre.statut, 200);
  EXPECT_EQ(enregistre.corps, R"({"ok":true,"resultat":)" + std::to_string(TAILLE_MAX_CORPS) + "}");
  const auto autre = appel("echo", "texte");
  EXPECT_EQ(autre.statut, 413);
  EXPECT_EQ(autre.corps, R"({"erreur":"Corps trop volumineux pour cette commande.","ok":false})");
}

// Read in place or left to the JSON parser: either way the same arguments as the parser gives.
TEST(LectureEnPlace, MemeResultatQueLAnalyseurOuRien) {
  struct Cas {
    std::string corps;
    bool en_place;
  };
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
      EXPECT_EQ(*lu, nlohmann::json::parse(c.corps)) << c.corps;
    }
  }
}

// The cap is applied from the headers, before a byte of the body is read.
TEST_F(ModeNavigateur, LeLecteurRefuseUnCorpsTropLongAnnonceDesLEntete) {
  struct Cas {
    bool authentifie;
    std::size_t longueur;
    int statut;  // 0: the reader accepted the length and waited for a body that never came
  };
  const std::string jeton(JETON);
  for (const Cas& c : std::vector<Cas>{
           {false, TAILLE_MAX_CORPS, 0},
           {false, TAILLE_MAX_CORPS + 1, 413},
           {true, TAILLE_MAX_CORPS + 1, 0},
           {true, TAILLE_MAX_CORPS_PONT, 0},
           {true, TAILLE_MAX_CORPS_PONT + 1, 413},
       }) {
    auto [serveur, client] = paire_connectee();
    const std::string tete = "POST /__hote/invoke HTTP/1.1\r\nHost: 127.0.0.1:47999\r\nContent-Type: application/json\r\n" +
                             (c.authentifie ? "X-Kovali-Jeton: " + jeton + "\r\n" : std::string()) +
                             "Content-Length: " + std::to_string(c.longueur) + "\r\n\r\n";
    ASSERT_TRUE(kovali::navigateur::envoyer_tout(client.get(), tete));
    kovali::plateforme::fermer_ecriture(client.get());
    kovali::navigateur::LecteurRequetes lecteur(serveur.get(), [&](const RequeteHttp& r) { return aiguillage->taille_max_corps(r); });
    const auto lecture = lecteur.lire();
    EXPECT_FALSE(lecture.requete);
    EXPECT_EQ(lecture.statut_erreur, c.statut) << c.authentifie << " " << c.longueur;
  }
}

// A large body arrives whole, in pieces, and what follows it stays for the next request.
TEST(LecteurRequetes, UnGrosCorpsArriveEntierEtLaRequeteSuivanteReste) {
  auto [serveur, client] = paire_connectee();
  const std::string corps(3 * 1024 * 1024 + 7, 'x');
  std::thread ecrivain([&] {
    kovali::navigateur::envoyer_tout(client.get(), "POST /a HTTP/1.1\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps +
                                                   "GET /b HTTP/1.1\r\n\r\n");
    kovali::plateforme::fermer_ecriture(client.get());
  });
  kovali::navigateur::LecteurRequetes lecteur(serveur.get());
  const auto premiere = lecteur.lire();
  ASSERT_TRUE(premiere.requete);
  EXPECT_EQ(premiere.requete->corps, corps);
  const auto seconde = lecteur.lire();
  ASSERT_TRUE(seconde.requete);
  EXPECT_EQ(seconde.requete->cible, "/b");
  EXPECT_EQ(seconde.requete->corps, "");
  ecrivain.join();
}

}  // namespace
