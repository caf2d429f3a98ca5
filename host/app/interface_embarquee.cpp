#include "app/interface_embarquee.hpp"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#ifndef KOVALI_ACTIFS_BRUTS
#include <brotli/decode.h>
#endif

#include "app/texte.hpp"
#include "app/type_media.hpp"

namespace kovali {

namespace {

std::optional<std::string_view> type_selon_contenu(std::string_view corps) {
  if (corps.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (corps.starts_with("wOF2")) return "font/woff2";
  if (corps.starts_with("wOFF")) return "font/woff";
  if (corps.starts_with(std::string_view("\x00\x01\x00\x00", 4))) return "font/ttf";
  if (corps.starts_with("OTTO")) return "font/otf";
  if (corps.starts_with("%PDF-")) return "application/pdf";
  if (corps.starts_with("GIF8")) return "image/gif";
  if (corps.starts_with("\xff\xd8\xff")) return "image/jpeg";
  std::string debut = minuscules_ascii(corps.substr(0, 512));
  const auto premier = debut.find_first_not_of(" \t\r\n");
  if (premier == std::string::npos) return std::nullopt;
  std::string_view texte = std::string_view(debut).substr(premier);
  if (texte.starts_with("<!doctype html") || texte.starts_with("<html")) {
    return "text/html; charset=utf-8";
  }
  if (texte.starts_with("<svg") || (texte.starts_with("<?xml") && texte.find("<svg") != std::string_view::npos)) {
    return "image/svg+xml";
  }
  return std::nullopt;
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
#ifdef KOVALI_ACTIFS_BRUTS
  const std::string_view brotli;  // stored as they are: no compressed copy to offer
#else
  const std::string_view brotli = entree.corps_brotli;
#endif
  return FichierInterface(std::make_shared<const std::string>(std::move(*corps)), std::move(type), brotli);
}

}  // namespace

std::string type_media(std::string_view chemin, std::string_view corps) {
  if (auto type = type_selon_contenu(corps)) return std::string(*type);
  return std::string(type_media_par_extension(chemin));
}

bool est_html(const FichierInterface& fichier) { return fichier.type_media.starts_with("text/html"); }

#ifdef KOVALI_ACTIFS_BRUTS
// No Brotli library for this target: the generator stored the bodies as they are.
std::optional<std::string> decompresser_brotli(std::string_view compresse, std::size_t taille) {
  if (compresse.size() != taille) return std::nullopt;
  return std::string(compresse);
}
#else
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
#endif

namespace {

const EntreeActif* entree_pour(TableActifs table, std::string_view chemin_demande) {
  std::string_view chemin = chemin_demande;
  if (chemin.ends_with('/')) chemin.remove_suffix(1);
  if (chemin.starts_with('/')) chemin.remove_prefix(1);
  const std::string cle = "/" + std::string(chemin.empty() ? "index.html" : chemin);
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
  // The answers share the kept body (FichierInterface holds it by shared pointer).
  static std::mutex verrou;
  static std::map<const EntreeActif*, FichierInterface> decompresses;
  const auto* entree = entree_pour(table_interface_embarquee(), chemin);
  if (entree == nullptr) return std::nullopt;
  {
    std::lock_guard garde(verrou);
    if (const auto it = decompresses.find(entree); it != decompresses.end()) return it->second;
  }
  auto fichier = servir(*entree);
  if (!fichier) return std::nullopt;
  std::lock_guard garde(verrou);
  // Two first uses at once: the one kept first is the one every answer shares.
  return decompresses.emplace(entree, std::move(*fichier)).first->second;
}

ResolveurInterface resolveur_interface_embarquee() { return resoudre_actif_embarque; }

}  // namespace kovali
