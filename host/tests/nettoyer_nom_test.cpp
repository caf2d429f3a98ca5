#include <gtest/gtest.h>

#include "commands/nettoyer_nom.hpp"

namespace {

struct Cas {
  const char* entree;
  const char* repli;
  const char* attendu;
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.entree; }

class NettoyerNom : public testing::TestWithParam<Cas> {};

TEST_P(NettoyerNom, DonneLeNomAttendu) {
  const auto& c = GetParam();
  EXPECT_EQ(kovali::nettoyer_nom(c.entree, c.repli), c.attendu) << "entrée : " << c.entree;
}

INSTANTIATE_TEST_SUITE_P(
    Cas, NettoyerNom,
    testing::Values(
        // one underscore per character, whatever its size in UTF-8
        Cas{"Reçu n°12.pdf", "document-kovali.pdf", "Re_u n_12.pdf"}, Cas{"€.pdf", "x", "_.pdf"},
        Cas{"😀a", "x", "_a"},
        // a malformed byte is one character too
        Cas{"a\xff" "b", "x", "a_b"}, Cas{"a\xc3", "x", "a_"},
        // path separators and traversal
        Cas{"../secret.pdf", "document-kovali.pdf", "_secret.pdf"},
        Cas{"a..b.pdf", "document-kovali.pdf", "document-kovali.pdf"},
        Cas{"..\\..\\x", "document-kovali.pdf", "document-kovali.pdf"},  // "_.._x" still holds ".."
        Cas{"/etc/passwd", "document-kovali.pdf", "_etc_passwd"},
        // trimming: spaces first, then dots, in that order
        Cas{"  rapport.pdf  ", "x", "rapport.pdf"}, Cas{"...cache.", "x", "cache"}, Cas{". a .", "x", " a "},
        Cas{"\ttab", "x", "_tab"},
        // fallbacks
        Cas{"", "KOVALI", "KOVALI"}, Cas{"...", "KOVALI", "KOVALI"}, Cas{"   ", "KOVALI", "KOVALI"},
        Cas{"KOVALI Moziba Pro", "KOVALI", "KOVALI Moziba Pro"},
        Cas{"fiche-vierge_module1-portrait.pdf", "x", "fiche-vierge_module1-portrait.pdf"}));

}  // namespace
