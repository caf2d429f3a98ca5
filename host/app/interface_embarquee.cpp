#include "app/interface_embarquee.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <brotli/decode.h>

namespace kovali {

namespace {

int valeur_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool commence_par(std::string_view texte, std::string_view debut) {
  return texte.substr(0, debut.size()) == debut;
}

bool finit_par(std::string_view texte, std::string_view fin) {
  return texte.size() >= fin.size() && texte.substr(texte.size() - fin.size()) == fin;
}

std::string minuscules(std::string_view texte) {
  std::string r(texte);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return r;
}

std::optional<std::string_view> type_selon_contenu(std::string_view corps) {
  if (commence_par(corps, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (commence_par(corps, "wOF2")) return "font/woff2";
  if (commence_par(corps, "wOFF")) return "font/woff";
  if (commence_par(corps, std::string_view("\x00\x01\x00\x00", 4))) return "font/ttf";
  if (commence_par(corps, "OTTO")) return "font/otf";
  if (commence_par(corps, "%PDF-")) return "application/pdf";
  if (commence_par(corps, "GIF8")) return "image/gif";
  if (commence_par(corps, "\xff\xd8\xff")) return "image/jpeg";
  std::string debut = minuscules(corps.substr(0, 512));
  const auto premier = debut.find_first_not_of(" \t\r\n");
  if (premier == std::string::npos) return std::nullopt;
  std::string_view texte = std::string_view(debut).substr(premier);
  if (commence_par(texte, "<!doctype html") || commence_par(texte, "<html")) {
    return "text/html; charset=utf-8";
  }
  if (commence_par(texte, "<svg") || (commence_par(texte, "<?xml") && texte.find("<svg") != std::string_view::npos)) {
    return "image/svg+xml";
  }
  return std::nullopt;
}

std::string_view type_selon_extension(std::string_view chemin) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  const std::string nom = minuscules(chemin);
  for (const auto& [extension, type] : types) {
    if (finit_par(nom, extension)) return type;
  }
  return "application/octet-stream";
}

const EntreeActif* chercher(TableActifs table, std::string_view chemin) {
  for (const auto& entree : table) {
    if (entree.chemin == chemin) return &entree;
  }
  return nullptr;
}

std::optional<FichierInterface> servir(const EntreeActif& entree) {
  auto corps = decompresser_brotli(entree.corps_brotli, entree.taille);
  if (!corps) return std::nullopt;
  std::string type = type_media(entree.chemin, *corps);
  return FichierInterface{std::move(*corps), std::move(type)};
}

}  // namespace

std::string decoder_pourcent(std::string_view texte) {
  std::string r;
  r.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte[i] == '%' && i + 2 < texte.size()) {
      const int haut = valeur_hex(texte[i + 1]);
      const int bas = valeur_hex(texte[i + 2]);
      if (haut >= 0 && bas >= 0) {
        r.push_back(static_cast<char>(haut * 16 + bas));
        i += 2;
        continue;
      }
    }
    r.push_back(texte[i]);
  }
  return r;
}

std::string type_media(std::string_view chemin, std::string_view corps) {
  if (auto type = type_selon_contenu(corps)) return std::string(*type);
  return std::string(type_selon_extension(chemin));
}

bool est_html(const FichierInterface& fichier) { return commence_par(fichier.type_media, "text/html"); }

std::optional<std::string> decompresser_brotli(std::string_view compresse, std::size_t taille) {
  std::string sortie(taille, '\0');
  std::size_t taille_sortie = taille;
  // A zero-length destination still needs a valid pointer for the decoder.
  std::array<std::uint8_t, 1> vide{};
  auto* destination = taille == 0 ? vide.data() : reinterpret_cast<std::uint8_t*>(sortie.data());
  const auto etat = BrotliDecoderDecompress(compresse.size(), reinterpret_cast<const std::uint8_t*>(compresse.data()),
                                            &taille_sortie, destination);
  if (etat != BROTLI_DECODER_RESULT_SUCCESS || taille_sortie != taille) return std::nullopt;
  return sortie;
}

namespace {

const EntreeActif* entree_pour(TableActifs table, std::string_view chemin_demande) {
  std::string_view chemin = chemin_demande.substr(0, chemin_demande.find_first_of("?#"));
  if (finit_par(chemin, "/")) chemin.remove_suffix(1);
  std::string decode = decoder_pourcent(chemin);
  if (commence_par(decode, "/")) decode.erase(0, 1);
  if (decode.empty()) decode = "index.html";
  const std::string cle = "/" + decode;
  for (const std::string& candidat : {cle, cle + ".html", cle + "/index.html", std::string("/index.html")}) {
    if (const auto* entree = chercher(table, candidat)) return entree;
  }
  return nullptr;
}

}  // namespace

std::optional<FichierInterface> resoudre_actif(TableActifs table, std::string_view chemin_demande) {
  const auto* entree = entree_pour(table, chemin_demande);
  if (entree == nullptr) return std::nullopt;
  return servir(*entree);
}

std::optional<FichierInterface> resoudre_actif_embarque(std::string_view chemin) {
  // Each body is decompressed on its first use and kept: the table is read-only, and the
  // whole interface decompressed is a few megabytes.
  static std::mutex verrou;
  static std::map<const EntreeActif*, std::shared_ptr<const FichierInterface>> decompresses;
  const auto* entree = entree_pour(table_interface_embarquee(), chemin);
  if (entree == nullptr) return std::nullopt;
  {
    std::lock_guard garde(verrou);
    if (const auto it = decompresses.find(entree); it != decompresses.end()) return *it->second;
  }
  auto fichier = servir(*entree);
  if (!fichier) return std::nullopt;
  std::lock_guard garde(verrou);
  decompresses.emplace(entree, std::make_shared<const FichierInterface>(*fichier));
  return fichier;
}

ResolveurInterface resolveur_interface_embarquee() { return resoudre_actif_embarque; }

}  // namespace kovali
