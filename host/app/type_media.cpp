#include "app/type_media.hpp"

#include <array>
#include <utility>

namespace kovali {

namespace {

// JavaScript as text/javascript (the registered type; application/javascript is obsolete),
// JSON without a charset (it has none: it is always UTF-8).
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> TYPES{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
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

char minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `fin` is lower-case.
bool finit_par(std::string_view chemin, std::string_view fin) {
  if (chemin.size() < fin.size()) return false;
  const std::string_view queue = chemin.substr(chemin.size() - fin.size());
  for (std::size_t i = 0; i < fin.size(); ++i) {
    if (minuscule(queue[i]) != fin[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view type_media_par_extension(std::string_view chemin) {
  for (const auto& [extension, type] : TYPES) {
    if (finit_par(chemin, extension)) return type;
  }
  return TYPE_MEDIA_INCONNU;
}

}  // namespace kovali
