#include "team_server/outils_json.hpp"

#include <chrono>
#include <cstdio>

namespace kovali::equipe {

namespace {
bool profondeur_acceptable(std::string_view texte) {
  std::size_t profondeur = 0;
  bool dans_texte = false;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const char c = texte[i];
    if (dans_texte) {
      if (c == '\\') ++i;
      else if (c == '"') dans_texte = false;
      continue;
    }
    if (c == '"') {
      dans_texte = true;
    } else if (c == '[' || c == '{') {
      if (++profondeur > PROFONDEUR_JSON_MAX) return false;
    } else if ((c == ']' || c == '}') && profondeur > 0) {
      --profondeur;
    }
  }
  return true;
}
}  // namespace

std::optional<json> parser_json(std::string_view texte, std::string* erreur) {
  if (!profondeur_acceptable(texte)) {
    if (erreur) *erreur = "imbrication trop profonde";
    return std::nullopt;
  }
  try {
    return json::parse(texte);
  } catch (const json::exception& e) {
    if (erreur) *erreur = e.what();
    return std::nullopt;
  }
}

json corps_objet(std::string_view texte) {
  auto valeur = parser_json(texte);
  if (valeur && valeur->is_object()) return std::move(*valeur);
  return json::object();
}

std::string_view texte_vu(const json& objet, std::string_view cle) {
  if (!objet.is_object()) return {};
  const auto it = objet.find(cle);
  if (it == objet.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

std::string texte_ou_vide(const json& objet, std::string_view cle) { return std::string(texte_vu(objet, cle)); }

bool est_vrai(const json& objet, std::string_view cle) {
  if (!objet.is_object()) return false;
  const auto it = objet.find(cle);
  return it != objet.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::uint64_t> entier_non_signe(const json& objet, std::string_view cle) {
  if (!objet.is_object()) return std::nullopt;
  const auto it = objet.find(cle);
  if (it == objet.end() || !it->is_number_unsigned()) return std::nullopt;
  return it->get<std::uint64_t>();
}

bool texte_non_vide(const json& objet, std::string_view cle) { return !texte_vu(objet, cle).empty(); }

std::string instant_iso(std::int64_t ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> instant{milliseconds{ms}};
  const auto jour = floor<days>(instant);
  const year_month_day date{jour};
  const hh_mm_ss heure{instant - jour};
  char tampon[40];
  std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(heure.hours().count()), static_cast<int>(heure.minutes().count()),
                static_cast<int>(heure.seconds().count()), static_cast<int>(heure.subseconds().count()));
  return tampon;
}

std::uint64_t ms_non_signe(std::int64_t ms) { return ms < 0 ? 0 : static_cast<std::uint64_t>(ms); }

std::string premiers_caracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0;
  std::size_t compte = 0;
  while (i < texte.size() && compte < n) {
    ++i;
    while (i < texte.size() && (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80) ++i;
    ++compte;
  }
  return std::string(texte.substr(0, i));
}

}  // namespace kovali::equipe
