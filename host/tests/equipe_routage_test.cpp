// Routing table, static serving with the page marker, and the exact answer head.
#include <gtest/gtest.h>

#include <map>

#include "equipe_fixtures.hpp"
#include "team_server/echange.hpp"
#include "team_server/routage.hpp"
#include "team_server/service_statique.hpp"

namespace kovali::equipe {
namespace {

using namespace essai;

constexpr std::string_view PAGE = "<html><head><title>K</title></head><body></body></html>";
constexpr std::string_view PAGE_MARQUEE =
    R"(<html><head><title>K</title><meta name="kovali-wifi-host" content="1" /></head><body></body></html>)";

// A tiny embedded table with the same resolution rule as the window's: a missing file gives index.html.
ResolveurInterface fausse_interface(std::string page = std::string(PAGE)) {
  return [page](std::string_view chemin) -> std::optional<FichierInterface> {
    static const std::map<std::string, FichierInterface, std::less<>> fichiers = {
        {"/assets/app.js", {"console.log(1)", "application/javascript; charset=utf-8"}},
        {"/icones/a.svg", {"<svg/>", "image/svg+xml"}},
    };
    if (const auto it = fichiers.find(chemin); it != fichiers.end()) return it->second;
    return FichierInterface{page, "text/html; charset=utf-8"};
  };
}

class EquipeRoutage : public ::testing::Test {
 protected:
  void SetUp() override {
    contexte.partage = std::make_shared<WifiStatePartage>();
    contexte.horloge_ms = [] { return T0; };
    contexte.interface = fausse_interface();
    appliquer_snapshot(contexte.partage->etat, snapshot_de_base());
  }
  ReponseLan demander(std::string methode, std::string chemin, std::string corps_envoye = "") {
    return repondre(contexte, LanRequest{std::move(methode), std::move(chemin), "", "", std::move(corps_envoye)});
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
      {"GET", "/manquant.png", 200, "text/html; charset=utf-8", std::string(PAGE)},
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
    if (c.corps != "*") {
      EXPECT_EQ(reponse.corps, c.corps) << c.methode << " " << c.chemin;
    }
  }
}

TEST_F(EquipeRoutage, NomDeStructureParDefaut) {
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
  contexte.interface = nullptr;
  const auto sans = demander("GET", "/rejoindre-equipe");
  EXPECT_EQ(sans.statut, 404);
  EXPECT_EQ(sans.corps, "index.html introuvable");
  EXPECT_EQ(demander("GET", "/x.js").corps, "Not Found") << "nothing embedded and no ../dist file";
}

TEST(EquipeTypesMedia, ParExtension) {
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"a.HTML", "text/html; charset=utf-8"},   {"b.js", "application/javascript; charset=utf-8"},
      {"c.mjs", "application/javascript; charset=utf-8"}, {"d.css", "text/css; charset=utf-8"},
      {"e.svg", "image/svg+xml"},               {"f.png", "image/png"},
      {"g.JPG", "image/jpeg"},                  {"h.jpeg", "image/jpeg"},
      {"i.json", "application/json; charset=utf-8"}, {"j.woff2", "font/woff2"},
      {"k.ico", "image/x-icon"},                {"l.txt", "application/octet-stream"},
      {"js", "application/octet-stream"},
  };
  for (const auto& [chemin, type] : cas) EXPECT_EQ(type_media_par_extension(chemin), type) << chemin;
}

TEST(EquipeReponse, TeteExacte) {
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
