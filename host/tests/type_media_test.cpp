// The media type table shared by the embedded interface and the team server's fallback folder.
#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "app/type_media.hpp"

namespace {

TEST(TypeMediaParExtension, UneSeuleTablePourToutLHote) {
  const std::vector<std::pair<std::string_view, std::string_view>> cas = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"module.mjs", "text/javascript; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"icone.svg", "image/svg+xml"},
      {"icone.png", "image/png"},
      {"photo.jpg", "image/jpeg"},
      {"photo.jpeg", "image/jpeg"},
      {"favicon.ico", "image/x-icon"},
      {"police.woff2", "font/woff2"},
      {"police.woff", "font/woff"},
      {"police.ttf", "font/ttf"},
      {"police.otf", "font/otf"},
      {"donnees.json", "application/json"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"index-abc.js.map", "application/json"},
      {"lisez-moi.txt", "text/plain; charset=utf-8"},
      {"calcul.wasm", "application/wasm"},
      // whatever the case of the extension
      {"A.HTML", "text/html; charset=utf-8"},
      {"/assets/Index-ABC.Js", "text/javascript; charset=utf-8"},
      {"G.JPG", "image/jpeg"},
      {"manifest.JSON", "application/json"},
      {"POLICE.WOFF2", "font/woff2"},
      // only the last extension counts, and it must be whole
      {"page.html.bak", "application/octet-stream"},
      {"archive.zip", "application/octet-stream"},
      {"/rejoindre-equipe", "application/octet-stream"},
      {"js", "application/octet-stream"},
      {"fichierjs", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [chemin, attendu] : cas) EXPECT_EQ(kovali::type_media_par_extension(chemin), attendu) << chemin;
}

}  // namespace
