#include "team_server/fichier_etat.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "commands/nettoyer_nom.hpp"
#include "platform/fichiers.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view NOM_FICHIER = "wifi_state.json";

bool session_rechargeable(const json& session, std::uint64_t maintenant) {
  if (!session.is_object() || est_vrai(session, "revoquee")) return false;
  const auto expire = entier_non_signe(session, "expire_le_ms");
  return expire && *expire > maintenant;
}

}  // namespace

std::optional<std::filesystem::path> chemin_fichier_etat(const WifiState& etat, const DossierLocal& dossier) {
  if (!dossier) return std::nullopt;
  const auto base = dossier();
  if (!base) return std::nullopt;
  return *base / "KOVALI" / kovali::nettoyer_nom(etat.identifiant_paquet, IDENTIFIANT_PAQUET_REPLI) / NOM_FICHIER;
}

std::optional<CopieEtat> copier_etat(const WifiState& etat, const DossierLocal& dossier) {
  auto chemin = chemin_fichier_etat(etat, dossier);
  if (!chemin) return std::nullopt;
  // The queue not yet pulled is saved too: a change acknowledged to a phone survives a crash.
  const json contenu = {{"applied_op_uuids", etat.applied_op_uuids},
                        {"mutations", etat.mutations},
                        {"revision", etat.revision},
                        {"sessions", etat.sessions}};
  return CopieEtat{std::move(*chemin), json_compact(contenu)};
}

void numeroter_copie(WifiStatePartage& partage, CopieEtat& copie) { copie.numero = ++partage.copies_etat; }

namespace {

bool ecrire_copie(const CopieEtat& copie) {
  std::error_code erreur;
  std::filesystem::create_directories(copie.chemin.parent_path(), erreur);
  if (erreur) return false;
  return !plateforme::ecrire_fichier_remplacant(copie.chemin, copie.texte, true);
}

}  // namespace

bool ecrire_copie_dans_l_ordre(WifiStatePartage& partage, const CopieEtat& copie) {
  std::lock_guard verrou(partage.verrou_fichier);
  // A later copy on disk already holds this one's changes; writing this one would undo it.
  if (copie.numero <= partage.copie_ecrite) return true;
  if (!ecrire_copie(copie)) return false;
  partage.copie_ecrite = copie.numero;
  return true;
}

void ecrire_fichier_etat(const WifiState& etat, const DossierLocal& dossier) {
  if (const auto copie = copier_etat(etat, dossier)) ecrire_copie(*copie);
}

json charger_fichier_etat(WifiState& etat, const DossierLocal& dossier, std::int64_t maintenant_ms) {
  const auto chemin = chemin_fichier_etat(etat, dossier);
  if (!chemin) return json::array();
  std::ifstream flux(*chemin, std::ios::binary);
  if (!flux) return json::array();
  std::stringstream contenu;
  contenu << flux.rdbuf();
  const auto lu = parser_json(contenu.str());
  if (!lu || !lu->is_object()) return json::array();

  const std::uint64_t maintenant = ms_non_signe(maintenant_ms);
  json restaurees = json::array();
  if (const auto it = lu->find("sessions"); it != lu->end() && it->is_array()) {
    json gardees = json::array();
    for (const auto& session : *it) {
      if (session_rechargeable(session, maintenant)) gardees.push_back(session);
    }
    etat.sessions = std::move(gardees);
  }
  if (const auto it = lu->find("applied_op_uuids"); it != lu->end() && it->is_array()) {
    etat.applied_op_uuids.clear();
    for (const auto& op : *it) {
      if (op.is_string()) etat.applied_op_uuids.push_back(op.get<std::string>());
    }
  }
  if (const auto it = lu->find("mutations"); it != lu->end() && it->is_array()) {
    // Entries already in memory (same op_uuid) are not queued twice.
    for (const auto& entree : *it) {
      if (!entree.is_object()) continue;
      const std::string op = texte_ou_vide(entree, "op_uuid");
      const bool deja = std::any_of(etat.mutations.begin(), etat.mutations.end(),
                                    [&](const json& e) { return texte_ou_vide(e, "op_uuid") == op; });
      if (!deja) {
        etat.mutations.push_back(entree);
        restaurees.push_back(entree);
      }
    }
  }
  if (const auto revision = entier_non_signe(*lu, "revision")) {
    if (*revision > etat.revision) etat.revision = *revision;
  }
  return restaurees;
}

}  // namespace kovali::equipe
