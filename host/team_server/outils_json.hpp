#pragma once
// Small readers of the loosely typed JSON the interface and the phones send.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kovali::equipe {

using nlohmann::json;

// Deepest nesting accepted from outside: the JSON library writes and copies values
// recursively, so a body of a million "[" would otherwise exhaust a thread's stack.
inline constexpr std::size_t PROFONDEUR_JSON_MAX = 256;

// Parses text; nothing when it is not JSON or nests deeper than the limit.
std::optional<json> parser_json(std::string_view texte, std::string* erreur = nullptr);
// A request body: anything but a JSON object counts as an empty object.
json corps_objet(std::string_view texte);

// The value of `cle` when it is text, otherwise the empty text.
std::string texte_ou_vide(const json& objet, std::string_view cle);
// The same without a copy: valid while `objet` is unchanged.
std::string_view texte_vu(const json& objet, std::string_view cle);
// True only for the boolean true.
bool est_vrai(const json& objet, std::string_view cle);
// The value of `cle` when it is an unsigned integer.
std::optional<std::uint64_t> entier_non_signe(const json& objet, std::string_view cle);
// True when `cle` holds a non-empty text.
bool texte_non_vide(const json& objet, std::string_view cle);

// ISO 8601 UTC with milliseconds and "Z" (24 characters).
std::string instant_iso(std::int64_t ms);
// Clock value as stored in JSON (never negative, always an unsigned integer).
std::uint64_t ms_non_signe(std::int64_t ms);
// The first `n` characters (code points) of UTF-8 text.
std::string premiers_caracteres(std::string_view texte, std::size_t n);

}  // namespace kovali::equipe
