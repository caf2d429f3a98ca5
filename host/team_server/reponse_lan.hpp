#pragma once
// One answer of the team server and its exact form on the wire.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kovali::equipe {

inline constexpr std::string_view TYPE_JSON = "application/json; charset=utf-8";
inline constexpr std::string_view TYPE_TEXTE = "text/plain";
inline constexpr std::string_view TYPE_HTML = "text/html; charset=utf-8";

struct ReponseLan {
  ReponseLan() = default;
  ReponseLan(int statut_, std::string type_media_, std::string corps_, std::string entetes_ = {})
      : statut(statut_), type_media(std::move(type_media_)), corps(std::move(corps_)), entetes(std::move(entetes_)) {}

  int statut = 200;
  std::string type_media;
  std::string corps;
  // Further header lines, each ending in CRLF; empty for almost every answer.
  std::string entetes;

  // A body shared with every other answer that serves it (an embedded file): sent from where
  // it lives, never copied; `garde` keeps it alive (null for the executable's own data).
  void partager(std::shared_ptr<const void> garde, std::string_view octets) {
    corps.clear();
    garde_partage = std::move(garde);
    corps_partage = octets;
    partage = true;
  }
  std::string_view octets_corps() const { return partage ? corps_partage : std::string_view(corps); }
  bool partage = false;
  std::shared_ptr<const void> garde_partage;
  std::string_view corps_partage;
  bool sans_corps = false;  // HEAD: the length is told, the body not sent
};

std::string_view raison(int statut);

// True when an Accept-Encoding value takes `codage` (by name or "*", with a weight above 0).
bool codage_accepte(std::string_view accept_encoding, std::string_view codage);

// Status line, the four fixed headers (a 304 has neither type nor length, an answer without a
// media type has no type), the further headers and the blank line; nothing else.
std::string tete_reponse(const ReponseLan& reponse);

// Compact JSON, keys ascending (the default object of the JSON library keeps them sorted);
// invalid UTF-8 in stored values is replaced rather than refused.
std::string json_compact(const nlohmann::json& valeur);

ReponseLan reponse_json(int statut, const nlohmann::json& corps);
// {"erreur": message, "ok": false}
ReponseLan refus(int statut, std::string_view message);
ReponseLan reponse_texte(int statut, std::string_view corps);

}  // namespace kovali::equipe
