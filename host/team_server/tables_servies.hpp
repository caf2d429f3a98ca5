#pragma once
// The tables as phones are served them, kept beside `WifiState::tables`: each record's compact
// JSON in table order and the place of each id. A phone's change then costs its record, not the
// table: it is found without reading the table, and the next revision's snapshot is joined from
// the pieces instead of being written out again under the lock.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kovali {
struct WifiState;
}

namespace kovali::equipe {

struct TableServie {
  bool liste = false;                                   // the table is a JSON array
  std::string entiere;                                  // not a list: the value's compact JSON
  std::vector<std::string> fiches;                      // a list: each record's compact JSON, in order
  std::unordered_map<std::string, std::size_t> places;  // a list: id -> its first record
};

struct TablesServies {
  // False once the tables were replaced wholesale: made again from them at the next use.
  bool a_jour = false;
  std::map<std::string, TableServie> tables;  // the keys of `WifiState::tables`, in its order
};

// The served form of `tables` (an object), made before the lock is taken.
TablesServies servir_tables(const nlohmann::json& tables);

// --- Under the state lock; `WifiState::tables` changes only through these ---
// The tables are replaced by `tables` (an object); `servies`, when given, is its served form.
void remplacer_tables(WifiState& etat, nlohmann::json tables, std::optional<TablesServies> servies = std::nullopt);
// Makes `table` an empty list when there is none; false when it is there and not a list.
bool table_en_liste(WifiState& etat, const std::string& table);
// The stored record `id` of `table`, or null when the table holds none (or is not a list).
const nlohmann::json* fiche_stockee(WifiState& etat, const std::string& table, const std::string& id);
// Stores `fiche` (its id is `id`) in place of the record with that id, or after the others; the
// table is made a list when it did not exist. False when the table is not a list.
bool poser_fiche(WifiState& etat, const std::string& table, const std::string& id, nlohmann::json fiche);
// Removes every record of `table` whose id is `id`.
void retirer_fiche(WifiState& etat, const std::string& table, const std::string& id);
// The tables' compact JSON, exactly as written from `WifiState::tables`.
std::string tables_en_json(WifiState& etat);

}  // namespace kovali::equipe
