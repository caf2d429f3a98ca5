// The served snapshot's validator and gzip: 304 on a matching If-None-Match, gzip that
// inflates to the plain JSON, and the plain answer for a client that asks for neither.
#include <gtest/gtest.h>
#include <zlib.h>

#include "equipe_fixtures.hpp"
#include "team_server/echange.hpp"
#include "team_server/snapshot_servi.hpp"

namespace kovali::equipe {
namespace {

using namespace essai;

std::string inflater_gzip(std::string_view comprime) {
  z_stream flux{};
  EXPECT_EQ(inflateInit2(&flux, 16 + 15), Z_OK);
  std::string sortie;
  char tampon[65536];
  flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(comprime.data()));
  flux.avail_in = static_cast<uInt>(comprime.size());
  int resultat = Z_OK;
  while (resultat == Z_OK) {
    flux.next_out = reinterpret_cast<Bytef*>(tampon);
    flux.avail_out = sizeof tampon;
    resultat = inflate(&flux, Z_NO_FLUSH);
    sortie.append(tampon, sizeof tampon - flux.avail_out);
  }
  EXPECT_EQ(resultat, Z_STREAM_END) << "the gzip member ends with a valid CRC and length";
  EXPECT_EQ(flux.avail_in, 0U) << "nothing after the member";
  inflateEnd(&flux);
  return sortie;
}

std::string entete(const ReponseLan& reponse, std::string_view nom) {
  const std::string cle = std::string(nom) + ": ";
  const std::size_t debut = reponse.entetes.find(cle);
  if (debut == std::string::npos) return {};
  const std::size_t fin = reponse.entetes.find("\r\n", debut);
  return reponse.entetes.substr(debut + cle.size(), fin - debut - cle.size());
}

class EquipeSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    json snapshot = snapshot_de_base();
    // Enough repeated text for the compressed form to be much smaller than the plain one.
    for (int i = 0; i < 300; ++i) {
      snapshot["tables"]["module2"].push_back({{"id", "g" + std::to_string(i)}, {"nom", "Cotisation de janvier"}});
    }
    appliquer_snapshot(etat, snapshot);
    const json corps_login = {{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}, {"mot_de_passe_hash_hex", "mdp-awa"}};
    jeton = corps(route_login(etat, corps_login.dump(), outils()))["token"];
  }
  Outils outils() const { return {T0, dossier.dossier()}; }
  CacheSnapshot cache;
  ReponseLan servir(std::optional<std::string> accept_encoding, std::optional<std::string> if_none_match) {
    auto prepare = preparer_snapshot(etat, cache, jeton, outils());
    LanRequest requete;
    requete.accept_encoding = std::move(accept_encoding);
    requete.if_none_match = std::move(if_none_match);
    return servir_snapshot(std::get<SnapshotAServir>(prepare), requete);
  }

  DossierTemporaire dossier;
  WifiState etat;
  std::string jeton;
};

TEST_F(EquipeSnapshot, SansNegociationLaReponseDeToujours) {
  const ReponseLan simple = servir(std::nullopt, std::nullopt);
  EXPECT_EQ(simple.statut, 200);
  EXPECT_EQ(simple.entetes, "") << "no ETag, no Vary, no encoding";
  EXPECT_EQ(simple.corps, route_snapshot(etat, jeton, outils()).corps);
  EXPECT_EQ(tete_reponse(simple), "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                                      std::to_string(simple.corps.size()) +
                                      "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n");
}

TEST_F(EquipeSnapshot, GzipRedonneLeJsonExact) {
  const std::string clair = servir(std::nullopt, std::nullopt).corps;
  struct Cas {
    std::string accept_encoding;
    bool gzip;
  };
  const Cas cas[] = {
      {"gzip", true},           {"gzip, deflate, br", true}, {"br;q=1.0, GZIP;q=0.5", true}, {"*", true},
      {"x-gzip", true},         {"identity", false},         {"gzip;q=0", false},            {"gzip; q=0.000", false},
      {"deflate, br", false},   {"", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.accept_encoding);
    const ReponseLan reponse = servir(c.accept_encoding, std::nullopt);
    EXPECT_EQ(reponse.statut, 200);
    EXPECT_EQ(entete(reponse, "Vary"), "Accept-Encoding");
    EXPECT_FALSE(entete(reponse, "ETag").empty());
    if (c.gzip) {
      EXPECT_EQ(entete(reponse, "Content-Encoding"), "gzip");
      EXPECT_LT(reponse.corps.size(), clair.size() / 4);
      EXPECT_EQ(inflater_gzip(reponse.corps), clair);
    } else {
      EXPECT_EQ(entete(reponse, "Content-Encoding"), "");
      EXPECT_EQ(reponse.corps, clair);
    }
  }
}

TEST_F(EquipeSnapshot, ValidateurEt304) {
  const ReponseLan premier = servir("gzip", std::nullopt);
  const std::string etag = entete(premier, "ETag");
  ASSERT_TRUE(etag.starts_with("\"") && etag.ends_with("\"")) << "a strong validator: " << etag;
  const std::string etag_clair = entete(servir("identity", std::nullopt), "ETag");
  EXPECT_NE(etag, etag_clair) << "each encoding has its own strong validator";

  struct Cas {
    std::string nom, if_none_match;
    int statut;
  };
  const Cas cas[] = {
      {"the same validator", etag, 304},
      {"the other encoding's validator", etag_clair, 304},
      {"among others", "\"autre\", " + etag, 304},
      {"weak form", "W/" + etag, 304},
      {"any", "*", 304},
      {"another", "\"autre\"", 200},
      {"empty", "", 200},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const ReponseLan reponse = servir("gzip", c.if_none_match);
    EXPECT_EQ(reponse.statut, c.statut);
    EXPECT_EQ(entete(reponse, "ETag"), etag);
    if (c.statut == 304) {
      EXPECT_EQ(reponse.corps, "");
      const std::string tete = tete_reponse(reponse);
      EXPECT_TRUE(tete.starts_with("HTTP/1.1 304 Not Modified\r\n")) << tete;
      EXPECT_EQ(tete.find("Content-Length"), std::string::npos) << tete;
    }
  }

  // A change on the server moves the validator: the old one now gets the whole snapshot.
  const json mutation = {{"type", "upsert"}, {"table", "module1"}, {"op_uuid", "op-1"}, {"record", {{"id", "f9"}}}};
  ASSERT_EQ(route_mutate(etat, jeton, mutation.dump(), outils()).statut, 200);
  const ReponseLan apres = servir("gzip", etag);
  EXPECT_EQ(apres.statut, 200);
  EXPECT_NE(entete(apres, "ETag"), etag);
  EXPECT_NE(inflater_gzip(apres.corps).find("\"f9\""), std::string::npos);
}

TEST_F(EquipeSnapshot, UneCompressionParRevision) {
  const auto avant = preparer_snapshot(etat, cache, jeton, outils());
  const auto encore = preparer_snapshot(etat, cache, jeton, outils());
  EXPECT_EQ(std::get<SnapshotAServir>(avant).commun, std::get<SnapshotAServir>(encore).commun)
      << "the same revision shares one serialised and compressed part";
  appliquer_snapshot(etat, snapshot_de_base());
  const auto apres = preparer_snapshot(etat, cache, jeton, outils());
  EXPECT_NE(std::get<SnapshotAServir>(avant).commun, std::get<SnapshotAServir>(apres).commun);
  // Another account's validator differs at the same revision (its own account is in the answer).
  const json login = {{"identifiant", "binta"}, {"pin_hash_hex", "pin-binta"}, {"mot_de_passe_hash_hex", "mdp-binta"}};
  const std::string autre = corps(route_login(etat, login.dump(), outils()))["token"];
  LanRequest requete;
  requete.accept_encoding = "gzip";
  const auto a = servir_snapshot(std::get<SnapshotAServir>(preparer_snapshot(etat, cache, jeton, outils())), requete);
  const auto b = servir_snapshot(std::get<SnapshotAServir>(preparer_snapshot(etat, cache, autre, outils())), requete);
  EXPECT_NE(entete(a, "ETag"), entete(b, "ETag"));
  EXPECT_NE(inflater_gzip(b.corps).find("\"binta\""), std::string::npos);
}

}  // namespace
}  // namespace kovali::equipe
