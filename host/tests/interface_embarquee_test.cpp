/*
 * Tests for serving the embedded web interface: each file is stored Brotli-compressed with its raw
 * size, resolved from a request path by a fixed order of fallbacks, decompressed to exactly that
 * size, and given a media type from its content or its extension. A local fixture builds a small
 * table of entries with the real encoder, so resolution can be checked apart from the table built
 * into the program. The last test walks that built-in table, and checks that repeated lookups of
 * one file share a single decompressed copy.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <brotli/encode.h>

#include "app/interface_embarquee.hpp"

namespace {

// Brotli quality 5 with the default window; taille goes in as the buffer's capacity and comes back
// as the number of bytes written, so the string is trimmed to it.
std::string compresser(const std::string& brut) {
  std::size_t taille = BrotliEncoderMaxCompressedSize(brut.size()) + 16;
  std::string sortie(taille, '\0');
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, brut.size(),
                        reinterpret_cast<const std::uint8_t*>(brut.data()), &taille,
                        reinterpret_cast<std::uint8_t*>(sortie.data()));
  sortie.resize(taille);
  return sortie;
}

// A small interface: an index, a nested page, a script, a logo shared by two paths.
class Resolution : public testing::Test {
 protected:
  // Members initialise in declaration order, so these raw bodies exist before the compressed
  // copies below are computed from them.
  const std::string index = "<!doctype html><title>accueil</title>";
  const std::string aide = "<!DOCTYPE html><title>aide</title>";
  const std::string guide = "<html><title>guide</title></html>";
  const std::string script = "console.log('ok')";
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "donnees";
  const std::string c_index = compresser(index), c_aide = compresser(aide), c_guide = compresser(guide),
                    c_script = compresser(script), c_png = compresser(png);
  // Each entry pairs a compressed body with its raw length; the logo and the favicon point at the
  // same compressed string.
  const std::vector<kovali::EntreeActif> entrees{
      {"/index.html", c_index, index.size()},
      {"/aide.html", c_aide, aide.size()},
      {"/guide/index.html", c_guide, guide.size()},
      {"/assets/index-abc.js", c_script, script.size()},
      {"/icones/logo app.png", c_png, png.size()},
      {"/favicon.png", c_png, png.size()},
  };

  // Missing files show up as "<rien>", which matches no fixture body, so a failed lookup prints
  // readably in the assertion.
  std::string corps(std::string_view chemin) {
    auto fichier = kovali::resoudre_actif(entrees, chemin);
    return fichier ? *fichier->corps : "<rien>";
  }
};

// The index is the last fallback, so any path that matches nothing, even one with an extension,
// gets the home page rather than a miss.
TEST_F(Resolution, SuitLOrdreCheminHtmlIndexPuisAccueil) {
  const std::vector<std::pair<std::string_view, std::string>> cas = {
      {"/assets/index-abc.js", script},
      {"/aide", aide},               // path + ".html"
      {"/aide.html", aide},
      {"/guide", guide},             // path + "/index.html"
      {"/guide/", guide},            // trailing "/" removed first
      {"/", index},                  // empty path
      {"", index},
      {"/icones/logo app.png", png},    // the path comes decoded
      {"/icones/logo%20app.png", index},  // and is never decoded again
      {"/favicon.png", png},         // a shared body
      {"/inconnu", index},           // no match, with or without an extension
      {"/inconnu.js", index},
      {"/aide%2", index},            // a malformed escape is kept as it stands
  };
  // Streaming the path into the failure message shows which case broke.
  for (const auto& [chemin, attendu] : cas) EXPECT_EQ(corps(chemin), attendu) << chemin;
}

TEST_F(Resolution, DonneLeTypeDeMedia) {
  const std::vector<std::pair<std::string_view, std::string_view>> cas = {
      {"/", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/favicon.png", "image/png"},
  };
  for (const auto& [chemin, attendu] : cas) EXPECT_EQ(kovali::resoudre_actif(entrees, chemin)->type_media, attendu);
}

// Content wins over the extension: "/x.bin" holding SVG markup is SVG, and leading spaces before a
// doctype still count as HTML; the extension is matched without regard to case, as ".JSON" shows.
TEST(TypeMedia, ReconnaitLeContenuPuisLExtension) {
  const std::vector<std::tuple<std::string_view, std::string, std::string_view>> cas = {
      {"/x.bin", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"/x.bin", "<?xml version=\"1.0\"?>\n<svg/>", "image/svg+xml"},
      {"/x", "  <!DOCTYPE html>", "text/html; charset=utf-8"},
      {"/x", "wOF2....", "font/woff2"},
      {"/x", std::string("\x00\x01\x00\x00", 4), "font/ttf"},
      {"/style.css", "body{}", "text/css; charset=utf-8"},
      {"/icone.svg", "", "image/svg+xml"},
      {"/manifest.JSON", "{}", "application/json"},
      {"/police.woff2", "", "font/woff2"},
      {"/fichier.inconnu", "abc", "application/octet-stream"},
  };
  for (const auto& [chemin, corps, attendu] : cas) EXPECT_EQ(kovali::type_media(chemin, corps), attendu) << chemin;
}

// A corrupt index body gives no answer at all, even though "/" would otherwise fall back to it.
TEST(ResolutionVide, SansIndexNiFichierRienNEstServi) {
  EXPECT_FALSE(kovali::resoudre_actif({}, "/"));
  const std::string brut = "abc";
  const std::vector<kovali::EntreeActif> corrompue{{"/index.html", "pas du brotli", brut.size()}};
  EXPECT_FALSE(kovali::resoudre_actif(corrompue, "/"));
}

// The stated size must match exactly: one byte short or one byte over is refused, and an empty
// stream with size 0 gives an empty string.
TEST(Decompression, RefuseUneTailleQuiNeCorrespondPas) {
  const std::string brut(10000, 'k');
  const std::string c = compresser(brut);
  EXPECT_EQ(kovali::decompresser_brotli(c, brut.size()), brut);
  EXPECT_FALSE(kovali::decompresser_brotli(c, brut.size() - 1));
  EXPECT_FALSE(kovali::decompresser_brotli(c, brut.size() + 1));
  EXPECT_EQ(kovali::decompresser_brotli(compresser(""), 0), "");
}

}  // namespace

namespace {

// Checks the table built into the program: every path starts with "/" and every body decompresses
// to its recorded size.
TEST(TableEmbarquee, ChaqueEntreeSeDecompresseEtLAccueilExiste) {
  const auto table = kovali::table_interface_embarquee();
  for (const auto& entree : table) {
    EXPECT_EQ(entree.chemin.substr(0, 1), "/");
    EXPECT_TRUE(kovali::decompresser_brotli(entree.corps_brotli, entree.taille)) << entree.chemin;
  }
  // An empty table skips the lookups, since there is no home page to find.
  if (!table.empty()) {
    auto accueil = kovali::resoudre_actif_embarque("/");
    ASSERT_TRUE(accueil);
    EXPECT_TRUE(kovali::est_html(*accueil));
    // Every answer shares the one decompressed copy, and offers the compressed body as it is.
    const auto encore = kovali::resoudre_actif_embarque("/index.html");
    ASSERT_TRUE(encore);
    // Comparing pointers, not contents, shows both answers hold the same decompressed buffer.
    EXPECT_EQ(encore->corps.get(), accueil->corps.get());
#ifndef KOVALI_ACTIFS_BRUTS
    // The compressed body handed out must decompress back to the very text served.
    EXPECT_EQ(kovali::decompresser_brotli(encore->brotli, encore->corps->size()), *encore->corps);
#endif
  }
}

}  // namespace
