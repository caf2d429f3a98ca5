#pragma once
// Snapshot and mutation exchange. Every function here expects the state lock to be held.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "app/wifi_runtime.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/reponse_lan.hpp"
#include "team_server/sessions.hpp"
#include "team_server/snapshot_servi.hpp"
#include "team_server/tables_servies.hpp"

namespace kovali::equipe {

inline constexpr std::size_t FENETRE_OP_UUIDS = 1000;

// Applies a published snapshot, replaying the changes not yet pulled onto its tables. Taken by
// value: a caller that moves it in has its tables kept, not copied, under the lock.
// `servies`, when given, is the served form of its tables, made before the lock (servir_tables).
void appliquer_snapshot(WifiState& etat, json snapshot, std::optional<TablesServies> servies = std::nullopt);

// Replays queue entries (restored from the state file) onto the tables held now.
void rejouer_sur_tables(WifiState& etat, const json& file);

json statut_serveur(const WifiState& etat, bool actif, std::uint64_t maintenant);
// The queued changes, all of them until the owner's side confirms (`jusqu_a`: the number of the
// last one handed over), and the accounts and invitations the server changed, also until
// confirmed up to their numbers (`sequence_comptes`, `sequence_invitations`).
json tirer_mutations(const WifiState& etat, std::uint64_t maintenant);

// The session check, then what the answer needs; the answer itself is made after the lock.
std::variant<SnapshotAServir, ReponseLan> preparer_snapshot(WifiState& etat, CacheSnapshot& cache,
                                                         std::string_view jeton, const Outils& outils);
// Both steps at once, without negotiation: the plain JSON answer.
ReponseLan route_snapshot(WifiState& etat, std::string_view jeton, const Outils& outils);
ReponseLan route_mutate(WifiState& etat, std::string_view jeton, std::string_view corps, const Outils& outils);
// An accepted change is queued; its number, in the answer's change, names the log line that must
// be on disk before the phone hears that it is saved.
Traitement traiter_mutation(WifiState& etat, std::string_view jeton, const json& mutation, const Outils& outils);

}  // namespace kovali::equipe
