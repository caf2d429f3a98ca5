#include <gtest/gtest.h>

#include "commands/nettoyer_nom.hpp"

namespace {

struct Cas {
  const char* entree;
  const char* repli;
  const char* attendu;
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.entree; }

// One table per rule: folder names (ASCII) and file names a person reads.
template <std::string (*Nettoyer)(std::string_view, std::string_view)>
class Nettoyage : public testing::TestWithParam<Cas> {
 protected:
  void verifier() const {
    const auto& c = GetParam();
    EXPECT_EQ(Nettoyer(c.entree, c.repli), c.attendu) << "entrée : " << c.entree;
  }
};
using NettoyerNom = Nettoyage<kovali::nettoyer_nom>;
using NettoyerNomFichier = Nettoyage<kovali::nettoyer_nom_fichier>;

TEST_P(NettoyerNom, DonneLeNomAttendu) { verifier(); }
TEST_P(NettoyerNomFichier, DonneLeNomAttendu) { verifier(); }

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

INSTANTIATE_TEST_SUITE_P(
    Cas, NettoyerNomFichier,
    testing::Values(
        // what a person reads stays: accents, the em dash, spaces, the apostrophe
        Cas{"Reçu REC-2026-1234 — Awa Mbemba.pdf", "x", "Reçu REC-2026-1234 — Awa Mbemba.pdf"},
        Cas{"Sauvegarde KOVALI 2026-12-14 08h15.kovali.json", "x", "Sauvegarde KOVALI 2026-12-14 08h15.kovali.json"},
        Cas{"Relevé N'Goma (2026).pdf", "x", "Relevé N'Goma (2026).pdf"}, Cas{"Łódź €.pdf", "x", "Łódź €.pdf"},
        // separators and what Windows forbids, and their full-width look-alikes
        Cas{"../secret.pdf", "x", "_secret.pdf"}, Cas{"a/b\\c:d*e?f\"g<h>i|j.pdf", "x", "a_b_c_d_e_f_g_h_i_j.pdf"},
        Cas{"a\xEF\xBC\x8F" "b\xE2\x88\x95" "c\xEF\xBC\x9A" "d.pdf", "x", "a_b_c_d.pdf"},
        Cas{"..\\x", "x", "_x"}, Cas{"a..b.pdf", "x", "x"},
        // controls, invisible and direction-changing characters, malformed or overlong UTF-8
        Cas{"a\tb\x7F" "c.pdf", "x", "a_b_c.pdf"}, Cas{"a\xC2\x85" "b.pdf", "x", "a_b.pdf"},
        Cas{"fdp\xE2\x80\xAE" "fdp.exe", "x", "fdp_fdp.exe"}, Cas{"a\xE2\x80\x8B" "b\xEF\xBB\xBF" "c", "x", "a_b_c"},
        Cas{"a\xC0\xAF" "b", "x", "a__b"}, Cas{"a\xED\xA0\x80" "b", "x", "a_b"}, Cas{"a\xff", "x", "a_"},
        // trimming, Windows device names
        Cas{"  Reçu.pdf . ", "x", "Reçu.pdf"}, Cas{"", "x", "x"}, Cas{" . ", "x", "x"},
        Cas{"con.pdf", "x", "_con.pdf"}, Cas{"COM1", "x", "_COM1"}, Cas{"Console.pdf", "x", "Console.pdf"}));

TEST(NettoyerNomFichierLong, UnNomTropLongEstCoupeAvantSonExtensionSurUnCaractere) {
  std::string nom;
  for (int i = 0; i < 150; ++i) nom += "é";  // 300 bytes
  const std::string court = kovali::nettoyer_nom_fichier(nom + ".pdf", "x");
  EXPECT_LE(court.size(), kovali::LONGUEUR_MAX_NOM_FICHIER);
  EXPECT_TRUE(court.ends_with("é.pdf")) << court;
  EXPECT_EQ(court.size(), 4 + 2 * 98) << "cut at a character, not inside one";
}

}  // namespace
