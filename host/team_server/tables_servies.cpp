#include "team_server/tables_servies.hpp"

#include <algorithm>

#include "app/wifi_runtime.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

namespace {

std::string_view id_vu(const json& fiche) { return texte_vu(fiche, "id"); }

void indexer(TableServie& servie, const json& liste) {
  servie.places.clear();
  servie.places.reserve(liste.size());
  for (std::size_t i = 0; i < liste.size(); ++i) servie.places.try_emplace(std::string(id_vu(liste[i])), i);
}

TableServie servir_table(const json& valeur) {
  TableServie servie;
  servie.liste = valeur.is_array();
  if (!servie.liste) {
    servie.entiere = json_compact(valeur);
    return servie;
  }
  servie.fiches.reserve(valeur.size());
  for (const auto& fiche : valeur) servie.fiches.push_back(json_compact(fiche));
  indexer(servie, valeur);
  return servie;
}

TablesServies& a_jour(WifiState& etat) {
  if (!etat.tables_servies.a_jour) etat.tables_servies = servir_tables(etat.tables);
  return etat.tables_servies;
}

}  // namespace

TablesServies servir_tables(const json& tables) {
  TablesServies servies;
  if (tables.is_object()) {
    for (const auto& [nom, valeur] : tables.items()) servies.tables.emplace(nom, servir_table(valeur));
  }
  servies.a_jour = true;
  return servies;
}

void remplacer_tables(WifiState& etat, json tables, std::optional<TablesServies> servies) {
  etat.tables = std::move(tables);
  etat.tables_servies = servies ? std::move(*servies) : TablesServies{};
}

bool table_en_liste(WifiState& etat, const std::string& table) {
  auto& servies = a_jour(etat).tables;
  json& valeur = etat.tables[table];
  if (!valeur.is_null()) return valeur.is_array();
  valeur = json::array();
  servies[table].liste = true;
  return true;
}

const json* fiche_stockee(WifiState& etat, const std::string& table, const std::string& id) {
  auto& servies = a_jour(etat).tables;
  const auto servie = servies.find(table);
  if (servie == servies.end() || !servie->second.liste) return nullptr;
  const auto place = servie->second.places.find(id);
  if (place == servie->second.places.end()) return nullptr;
  return &etat.tables[table][place->second];
}

bool poser_fiche(WifiState& etat, const std::string& table, const std::string& id, json fiche) {
  auto& servies = a_jour(etat).tables;
  json& liste = etat.tables[table];
  if (liste.is_null()) liste = json::array();
  if (!liste.is_array()) return false;
  TableServie& servie = servies[table];
  servie.liste = true;
  std::string texte = json_compact(fiche);
  if (const auto place = servie.places.find(id); place != servie.places.end()) {
    liste[place->second] = std::move(fiche);
    servie.fiches[place->second] = std::move(texte);
    return true;
  }
  servie.places.emplace(id, liste.size());
  liste.push_back(std::move(fiche));
  servie.fiches.push_back(std::move(texte));
  return true;
}

void retirer_fiche(WifiState& etat, const std::string& table, const std::string& id) {
  auto& servies = a_jour(etat).tables;
  const auto servie = servies.find(table);
  if (servie == servies.end() || !servie->second.liste || !servie->second.places.contains(id)) return;
  auto& elements = etat.tables[table].get_ref<json::array_t&>();
  auto& fiches = servie->second.fiches;
  // The records and their texts go together; only a removal renumbers the places.
  std::size_t garde = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (id_vu(elements[i]) == id) continue;
    if (garde != i) {
      elements[garde] = std::move(elements[i]);
      fiches[garde] = std::move(fiches[i]);
    }
    ++garde;
  }
  elements.resize(garde);
  fiches.resize(garde);
  indexer(servie->second, etat.tables[table]);
}

std::string tables_en_json(WifiState& etat) {
  if (!etat.tables.is_object()) return json_compact(etat.tables);
  const auto& servies = a_jour(etat).tables;
  std::size_t taille = 2;
  for (const auto& [nom, servie] : servies) {
    taille += nom.size() + 4 + servie.entiere.size() + 2;
    for (const auto& fiche : servie.fiches) taille += fiche.size() + 1;
  }
  std::string texte;
  texte.reserve(taille);
  texte += '{';
  bool premiere = true;
  for (const auto& [nom, servie] : servies) {
    if (!premiere) texte += ',';
    premiere = false;
    texte += json_compact(json(nom));
    texte += ':';
    if (!servie.liste) {
      texte += servie.entiere;
      continue;
    }
    texte += '[';
    for (std::size_t i = 0; i < servie.fiches.size(); ++i) {
      if (i != 0) texte += ',';
      texte += servie.fiches[i];
    }
    texte += ']';
  }
  texte += '}';
  return texte;
}

}  // namespace kovali::equipe
