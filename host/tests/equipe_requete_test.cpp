// Reading and parsing requests of the team server: limits, headers, decoding.
#include <gtest/gtest.h>

#include <deque>

#include "team_server/requete_lan.hpp"

namespace kovali::equipe {
namespace {

// Hands out scripted chunks, then ends as a closed peer (0) or a timeout (-1).
struct LecteurScripte {
  // Chunks still to hand out; a chunk is consumed from the front across as many reads as the
  // destination size requires.
  std::deque<std::string> morceaux;
  // Returned on every read once the chunks run out: 0 for a closed peer, -1 for a timeout.
  long fin = 0;
  // Counts every call, including the ones that return fin.
  std::size_t lectures = 0;

  long operator()(std::span<char> destination) {
    ++lectures;
    if (morceaux.empty()) return fin;
    std::string& tete = morceaux.front();
    // A chunk longer than the buffer is split: only n bytes are copied and the rest stays at the
    // front for the next read.
    const std::size_t n = std::min(tete.size(), destination.size());
    std::copy_n(tete.data(), n, destination.data());
    tete.erase(0, n);
    if (tete.empty()) morceaux.pop_front();
    return static_cast<long>(n);
  }
};

std::optional<LanRequest> lire(std::deque<std::string> morceaux, long fin = 0) {
  LecteurScripte lecteur{std::move(morceaux), fin};
  // std::ref passes the reader itself rather than a copy, so its chunks and counters are the ones
  // consumed.
  return lire_requete(std::ref(lecteur));
}

TEST(EquipeRequete, TeteSansLigneVideAuDelaDeLaLimiteEstAbandonnee) {
  // 70 000 bytes with no blank line, and the peer would keep sending: give up without waiting.
  LecteurScripte lecteur{{"GET / HTTP/1.1\r\n" + std::string(70000, 'a')}, 0};
  // A second chunk keeps data available, so only the head limit can stop the reading.
  lecteur.morceaux.push_back(std::string(100000, 'b'));
  EXPECT_FALSE(lire_requete(std::ref(lecteur)).has_value());
  // Reads needed to cover a 65 535-byte head with TAILLE_MORCEAU-sized reads, plus two reads of
  // slack.
  EXPECT_LE(lecteur.lectures, 65535 / TAILLE_MORCEAU + 2) << "stopped reading once past the head limit";
}

TEST(EquipeRequete, AbandonsSansReponse) {
  const std::vector<std::pair<std::string, std::deque<std::string>>> cas = {
      {"pair ferme avant la ligne vide", {"GET / HTTP/1.1\r\nHost: x\r\n"}},
      {"ligne de requete a un seul mot", {"GET\r\n\r\n"}},
      {"ligne de requete vide", {"\r\n\r\n"}},
      {"rien recu", {}},
  };
  for (const auto& [nom, morceaux] : cas) {
    EXPECT_FALSE(lire(morceaux).has_value()) << nom;
    // The same input also fails when it ends with a timeout instead of a closed peer.
    EXPECT_FALSE(lire(morceaux, -1).has_value()) << nom << " (delai)";
  }
}

TEST(EquipeRequete, CorpsCourtTraiteTelQuelRecu) {
  // Content-Length 9 999 999 but 10 bytes, then the peer closes (or the read times out).
  for (long fin : {0L, -1L}) {
    // The body arrives split across two chunks and is joined.
    const auto requete = lire({"POST /api/wifi/login HTTP/1.1\r\nContent-Length: 9999999\r\n\r\n0123", "456789"}, fin);
    ASSERT_TRUE(requete.has_value());
    EXPECT_EQ(requete->body, "0123456789");
  }
}

TEST(EquipeRequete, CorpsCoupeAContentLengthEtAbsentSansEnTete) {
  // The header name is matched in lower case too, and the body is cut to the three announced
  // bytes.
  auto requete = lire({"POST /x HTTP/1.1\r\ncontent-length: 3\r\n\r\nabcdef"});
  ASSERT_TRUE(requete);
  EXPECT_EQ(requete->body, "abc");
  // Without Content-Length the body is empty even though bytes follow the blank line.
  requete = lire({"POST /x HTTP/1.1\r\n\r\nabcdef"});
  ASSERT_TRUE(requete);
  EXPECT_EQ(requete->body, "");
  // The blank line split across two chunks is still found.
  requete = lire({"POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r", "\nok"});
  ASSERT_TRUE(requete);
  EXPECT_EQ(requete->body, "ok");
}

TEST(EquipeRequete, ContentLength) {
  // A leading "+" is accepted, but a lone "+", an empty value, a sign "-", any other non-digit or
  // an inner space gives 0; a value that fits 64 bits but exceeds the cap is clamped, while one
  // that overflows 64 bits gives 0. The last two rows pin CORPS_MAX at 4 194 304.
  const std::vector<std::pair<std::string, std::size_t>> cas = {
      {"12", 12},
      {"+12", 12},
      {"+", 0},
      {"", 0},
      {"-1", 0},
      {"12a", 0},
      {"1 2", 0},
      {"18446744073709551615", CORPS_MAX},
      {"18446744073709551616", 0},  // overflows 64 bits
      {"4194305", CORPS_MAX},
      {"4194304", 4194304},
  };
  for (const auto& [valeur, attendu] : cas) EXPECT_EQ(lire_content_length(valeur), attendu) << valeur;
}

TEST(EquipeRequete, JetonBearer) {
  // Header name in any case and spaces around it are accepted, but the scheme only as "Bearer" or
  // "bearer". The last Bearer header wins, and a later non-Bearer header leaves an earlier token
  // in place.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"Authorization: Bearer x", "x"},
      {"authorization: bearer x", "x"},
      {"AUTHORIZATION: Bearer x", "x"},
      {"  Authorization  :   Bearer   abc  ", "abc"},
      {"Authorization: BEARER x", ""},
      {"Authorization: BeArEr x", ""},
      {"Authorization: Bearer", ""},
      {"Authorization: Bearer ", ""},
      {"Authorization: Basic dXNlcg==", ""},
      {"Authorization: Bearerx yz", ""},
      {"Authorization: Bearer a\r\nAuthorization: Bearer b", "b"},
      {"Authorization: Bearer a\r\nAuthorization: Basic zz", "a"},
  };
  for (const auto& [entetes, jeton] : cas) {
    const auto tete = analyser_tete("GET / HTTP/1.1\r\n" + entetes + "\r\n\r\n");
    ASSERT_TRUE(tete) << entetes;
    EXPECT_EQ(tete->requete.token, jeton) << entetes;
  }
}

TEST(EquipeRequete, CheminDecodeRequeteBrute) {
  struct Cas {
    std::string cible, chemin, requete;
  };
  // Percent escapes are decoded and "+" becomes a space in the path only; the query after the
  // first "?" stays raw. Malformed escapes are kept as written, and decoded bytes that are not
  // UTF-8 become U+FFFD.
  const std::vector<Cas> cas = {
      {"/api%2Fwifi%2Finfo", "/api/wifi/info", ""},
      {"/rejoindre-equipe?invite=123456", "/rejoindre-equipe", "invite=123456"},
      {"/a+b?x=1+2&y=%20", "/a b", "x=1+2&y=%20"},
      {"/a?b?c", "/a", "b?c"},
      {"/%zz%4", "/%zz%4", ""},
      {"/caf%C3%A9", "/caf\xC3\xA9", ""},
      {"/%FF", "/\xEF\xBF\xBD", ""},
      {"/%41%42", "/AB", ""},
  };
  for (const auto& c : cas) {
    const auto tete = analyser_tete("GET " + c.cible + " HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(tete) << c.cible;
    EXPECT_EQ(tete->requete.path, c.chemin) << c.cible;
    EXPECT_EQ(tete->requete.query, c.requete) << c.cible;
  }
}

TEST(EquipeRequete, LignesEtMethode) {
  // LF-only line ends, lines without ":" ignored, method kept case-sensitive, version ignored.
  const auto tete = analyser_tete("get /x\nnot a header\nContent-Length: 4\n\r\n\r\n");
  ASSERT_TRUE(tete);
  EXPECT_EQ(tete->requete.method, "get");
  EXPECT_EQ(tete->requete.path, "/x");
  EXPECT_EQ(tete->content_length, 4U);
}

TEST(EquipeRequete, Utf8InvalideRemplace) {
  // A truncated sequence gives one replacement, while an encoded surrogate and an overlong form
  // replace each of their bytes.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xE2\x82", "\xEF\xBF\xBD"},            // truncated 3-byte sequence: one replacement
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
  };
  for (const auto& [entree, sortie] : cas) EXPECT_EQ(utf8_remplace(entree), sortie);
}

}  // namespace
}  // namespace kovali::equipe
