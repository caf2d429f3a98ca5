#include "team_server/echange.hpp"

#include <algorithm>
#include <optional>
#include <variant>

#include "platform/systeme.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/tables_servies.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view MSG_LECTEUR = "Rôle Lecteur : accès strictement en lecture seule.";
constexpr std::string_view MSG_OPERATEUR_SUPPRESSION =
    "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.";
constexpr std::string_view MSG_INCOMPLET = "Paramètres de mutation incomplets (table/op_uuid).";
constexpr std::string_view MSG_TYPE_INCONNU = "Type de mutation inconnu.";
constexpr std::string_view MSG_ENREGISTREMENT_MANQUANT = "Enregistrement manquant.";
constexpr std::string_view MSG_ID_MANQUANT = "Identifiant d'enregistrement manquant.";
constexpr std::string_view MSG_CONFLIT = "Conflit de version : cette fiche a été modifiée ailleurs.";
constexpr std::string_view MSG_ID_SUPPRESSION_MANQUANT = "Identifiant à supprimer manquant.";
constexpr std::string_view MSG_TABLE_ILLISIBLE =
    "Cette table de l'appareil maître n'est pas une liste : modification impossible.";

bool remplacer_chaine(const json& objet, std::string_view cle, std::string& cible) {
  const auto it = objet.find(cle);
  if (it == objet.end() || !it->is_string()) return false;
  cible = it->get<std::string>();
  return true;
}

std::string id_de(const json& fiche) { return texte_ou_vide(fiche, "id"); }

void retirer_tombstones(json& tombstones, const std::string& table, const std::string& id) {
  if (!tombstones.is_array()) tombstones = json::array();
  std::erase_if(tombstones.get_ref<json::array_t&>(), [&](const json& t) {
    return texte_ou_vide(t, "table") == table && texte_ou_vide(t, "id") == id;
  });
}

void rejouer_file(WifiState& etat, const json& file) {
  for (const auto& entree : file) {
    const std::string table = texte_ou_vide(entree, "table");
    if (table.empty() || !table_en_liste(etat, table)) continue;
    const std::string type = texte_ou_vide(entree, "type");
    if (type == "upsert") {
      const json& fiche = entree.contains("record") ? entree["record"] : json();
      poser_fiche(etat, table, id_de(fiche), fiche);
    } else if (type == "delete") {
      retirer_fiche(etat, table, texte_ou_vide(entree, "id"));
    }
  }
}

void retenir_op(WifiState& etat, const std::string& op_uuid, bool couper) {
  etat.applied_op_uuids.push_back(op_uuid);
  if (couper && etat.applied_op_uuids.size() > FENETRE_OP_UUIDS) {
    const auto surplus = static_cast<std::ptrdiff_t>(etat.applied_op_uuids.size() - FENETRE_OP_UUIDS);
    etat.applied_op_uuids.erase(etat.applied_op_uuids.begin(), etat.applied_op_uuids.begin() + surplus);
  }
}

// A change or a removal that starts from an older version than the one stored would replace an edit
// made meanwhile, unseen: the phone gets the stored record to settle it.
std::optional<ReponseLan> conflit_de_version(const WifiState& etat, const json& mutation, const json& stocke) {
  const std::uint64_t version_actuelle = entier_non_signe(stocke, "version_enregistrement").value_or(1);
  const auto base_version = entier_non_signe(mutation, "base_version");
  if (!base_version || est_vrai(mutation, "force") || *base_version >= version_actuelle) return std::nullopt;
  return reponse_json(409, {{"ok", false},
                            {"conflict", true},
                            {"erreur", MSG_CONFLIT},
                            {"current", stocke},
                            {"revision", etat.revision}});
}

Traitement upsert(WifiState& etat, const json& mutation, const std::string& table, const std::string& op_uuid,
                  const std::string& utilisateur, const Outils& outils) {
  const auto record = mutation.find("record");
  if (record == mutation.end() || !record->is_object()) return refus(400, MSG_ENREGISTREMENT_MANQUANT);
  const std::string id = id_de(*record);
  if (id.empty()) return refus(400, MSG_ID_MANQUANT);

  if (!table_en_liste(etat, table)) return refus(400, MSG_TABLE_ILLISIBLE);
  const json* stocke = fiche_stockee(etat, table, id);
  const bool existe = stocke != nullptr;
  const std::uint64_t version_actuelle = existe ? entier_non_signe(*stocke, "version_enregistrement").value_or(1) : 0;
  const auto base_version = entier_non_signe(mutation, "base_version");

  if (existe) {
    if (auto conflit = conflit_de_version(etat, mutation, *stocke)) return std::move(*conflit);
  }
  const std::uint64_t nouvelle_version =
      existe ? std::max(version_actuelle, base_version.value_or(0)) + 1 : 1;
  const std::string maintenant = instant_iso(outils.maintenant_ms);
  json fiche = *record;
  fiche["version_enregistrement"] = nouvelle_version;
  fiche["op_uuid"] = op_uuid;
  const std::string cree_le = existe ? texte_ou_vide(*stocke, "cree_le") : std::string();
  const bool cree_le_texte = existe && stocke->contains("cree_le") && (*stocke)["cree_le"].is_string();
  fiche["cree_le"] = cree_le_texte ? cree_le : maintenant;
  fiche["modifie_le"] = maintenant;
  fiche["est_formation"] = false;

  poser_fiche(etat, table, id, fiche);
  retirer_tombstones(etat.tombstones, table, id);
  retenir_op(etat, op_uuid, true);
  ++etat.revision;
  const std::uint64_t sequence = mettre_en_file(
      etat, {{"type", "upsert"}, {"table", table}, {"op_uuid", op_uuid}, {"record", fiche}, {"utilisateur", utilisateur}});
  return {reponse_json(200, {{"ok", true}, {"record", std::move(fiche)}, {"revision", etat.revision}}),
          {.file_jusqu_a = sequence}};
}

Traitement supprimer(WifiState& etat, const json& mutation, const std::string& table, const std::string& op_uuid,
                     const std::string& utilisateur, const Outils& outils) {
  const std::string id = texte_ou_vide(mutation, "id");
  if (id.empty()) return refus(400, MSG_ID_SUPPRESSION_MANQUANT);
  if (const json* stocke = fiche_stockee(etat, table, id)) {
    if (auto conflit = conflit_de_version(etat, mutation, *stocke)) return std::move(*conflit);
    retirer_fiche(etat, table, id);
  }
  retirer_tombstones(etat.tombstones, table, id);
  etat.tombstones.push_back(
      {{"table", table}, {"id", id}, {"deleted_at", instant_iso(outils.maintenant_ms)}, {"deleted_by", utilisateur}});
  retenir_op(etat, op_uuid, false);
  ++etat.revision;
  const std::uint64_t sequence = mettre_en_file(
      etat, {{"type", "delete"}, {"table", table}, {"op_uuid", op_uuid}, {"id", id}, {"utilisateur", utilisateur}});
  return {reponse_json(200, {{"ok", true}, {"revision", etat.revision}}), {.file_jusqu_a = sequence}};
}

}  // namespace

void rejouer_sur_tables(WifiState& etat, const json& file) {
  if (!etat.tables.is_object()) return;
  rejouer_file(etat, file);
}

void appliquer_snapshot(WifiState& etat, json snapshot, std::optional<TablesServies> servies) {
  if (snapshot.is_object()) {
    remplacer_chaine(snapshot, "app_nom", etat.app_nom);
    remplacer_chaine(snapshot, "app_version", etat.app_version);
    remplacer_chaine(snapshot, "identifiant_paquet", etat.identifiant_paquet);
    if (const auto it = snapshot.find("structure"); it != snapshot.end() && it->is_object()) etat.structure = std::move(*it);
    if (const auto it = snapshot.find("comptes"); it != snapshot.end() && it->is_array() && !etat.comptes_maj) {
      etat.comptes = *it;
      revoquer_sessions_orphelines(etat);
    }
    if (const auto it = snapshot.find("invitations");
        it != snapshot.end() && it->is_array() && !etat.invitations_maj) {
      etat.invitations = *it;
    }
    if (const auto it = snapshot.find("tables"); it != snapshot.end() && it->is_object()) {
      remplacer_tables(etat, std::move(*it), std::move(servies));
      rejouer_file(etat, etat.mutations);
    }
    if (const auto it = snapshot.find("tombstones"); it != snapshot.end() && it->is_array()) etat.tombstones = std::move(*it);
  }
  ++etat.revision;
}

json statut_serveur(const WifiState& etat, bool actif, std::uint64_t maintenant) {
  json statut = {{"actif", actif},
                 {"ip", etat.ip},
                 {"port", etat.port},
                 {"url_base", actif ? "http://" + etat.ip + ":" + std::to_string(etat.port) : std::string()},
                 {"sessions", sessions_actives(etat, maintenant)},
                 {"revision", etat.revision}};
  if (!etat.mis_de_cote.empty()) statut["mis_de_cote"] = etat.mis_de_cote;
  // The team screen warns of the system's firewall prompt on the first start there.
  if (plateforme::SYSTEME_WINDOWS) statut["systeme"] = "windows";
  return statut;
}

json tirer_mutations(const WifiState& etat, std::uint64_t maintenant) {
  const auto& file = etat.mutations;
  const std::uint64_t derniere =
      file.empty() ? etat.sequence_confirmee : entier_non_signe(file.back(), "sequence").value_or(etat.sequence_confirmee);
  // The accounts and invitations stay marked until confirmed: a pull whose result never reached
  // the owner's store loses nothing.
  json resultat = {{"mutations", file},
                   {"jusqu_a", std::max({derniere, etat.comptes_maj, etat.invitations_maj})},
                   {"comptes_maj", etat.comptes_maj != 0 ? etat.comptes : json()},
                   {"invitations_maj", etat.invitations_maj != 0 ? etat.invitations : json()},
                   {"sessions", sessions_actives(etat, maintenant)},
                   {"revision", etat.revision}};
  // Their numbers, for an owner's side that could not store them to confirm short of them.
  if (etat.comptes_maj != 0) resultat["sequence_comptes"] = etat.comptes_maj;
  if (etat.invitations_maj != 0) resultat["sequence_invitations"] = etat.invitations_maj;
  return resultat;
}

std::variant<SnapshotAServir, ReponseLan> preparer_snapshot(WifiState& etat, CacheSnapshot& cache,
                                                         std::string_view jeton, const Outils& outils) {
  auto verifiee = verifier_session(etat, jeton, ms_non_signe(outils.maintenant_ms));
  if (auto* reponse = std::get_if<ReponseLan>(&verifiee)) return std::move(*reponse);
  const auto& session = std::get<SessionVerifiee>(verifiee);
  return SnapshotAServir{snapshot_de_la_revision(etat, cache), "{\"compte\":" + json_compact(compte_public(session.compte))};
}

ReponseLan route_snapshot(WifiState& etat, std::string_view jeton, const Outils& outils) {
  CacheSnapshot une_fois;
  auto prepare = preparer_snapshot(etat, une_fois, jeton, outils);
  if (auto* reponse = std::get_if<ReponseLan>(&prepare)) return std::move(*reponse);
  return servir_snapshot(std::get<SnapshotAServir>(prepare), LanRequest{});
}

ReponseLan route_mutate(WifiState& etat, std::string_view jeton, std::string_view corps, const Outils& outils) {
  return appliquer_maintenant(etat, traiter_mutation(etat, jeton, corps_objet(corps), outils), outils);
}

Traitement traiter_mutation(WifiState& etat, std::string_view jeton, const json& mutation, const Outils& outils) {
  auto verifiee = verifier_session(etat, jeton, ms_non_signe(outils.maintenant_ms));
  if (auto* reponse = std::get_if<ReponseLan>(&verifiee)) return std::move(*reponse);
  const json& compte = std::get<SessionVerifiee>(verifiee).compte;

  const auto role_it = compte.find("role");
  const std::string role = role_it != compte.end() && role_it->is_string() ? role_it->get<std::string>() : "lecteur";
  const std::string identifiant = texte_ou_vide(compte, "identifiant");
  const bool a_identifiant = compte.contains("identifiant") && compte["identifiant"].is_string();
  const std::string utilisateur = a_identifiant ? identifiant : "collab";
  const std::string type = texte_ou_vide(mutation, "type");

  if (role == "lecteur") return refus(403, MSG_LECTEUR);
  if (type == "delete" && role == "operateur") return refus(403, MSG_OPERATEUR_SUPPRESSION);
  const std::string table = texte_ou_vide(mutation, "table");
  const std::string op_uuid = texte_ou_vide(mutation, "op_uuid");
  if (table.empty() || op_uuid.empty()) return refus(400, MSG_INCOMPLET);
  // A queued change may have left the window of applied identifiers: the queue counts as well.
  const std::uint64_t en_file = sequence_en_file(etat, op_uuid);
  if (en_file != 0 ||
      std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), op_uuid) != etat.applied_op_uuids.end()) {
    // The first send may still be waiting for the disk: this answer waits for it as well.
    return {reponse_json(200, {{"ok", true}, {"idempotent", true}, {"revision", etat.revision}}),
            {.file_jusqu_a = en_file}};
  }
  if ((type == "upsert" || type == "delete") && file_pleine(etat)) return refus(503, MSG_FILE_PLEINE);
  if (type == "upsert") return upsert(etat, mutation, table, op_uuid, utilisateur, outils);
  if (type == "delete") return supprimer(etat, mutation, table, op_uuid, utilisateur, outils);
  return refus(400, MSG_TYPE_INCONNU);
}

}  // namespace kovali::equipe
