#pragma once
// The queue of accepted phone changes: in memory in `WifiState::mutations`, and on disk as an
// append-only log beside the state file, one line per change. A change's line is on disk before
// the phone hears that it is saved; the owner's side pulls the queue as often as it likes and
// confirms up to a number once it holds the changes; then the log is rewritten without them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/wifi_runtime.hpp"
#include "team_server/etat_partage.hpp"
#include "team_server/outils_json.hpp"

namespace kovali::equipe {

// A day of a busy group with the owner's window closed fits well below both.
inline constexpr std::size_t FILE_MODIFICATIONS_MAX = 50'000;
inline constexpr std::size_t FILE_OCTETS_MAX = 32U * 1024U * 1024U;
inline constexpr std::string_view MSG_FILE_PLEINE =
    "Trop de modifications attendent l’ordinateur du propriétaire : il doit d’abord les recevoir "
    "(espace Équipe ouvert sur cet ordinateur). Réessayez ensuite.";

// <state file's folder>/wifi_file.log, or nothing without a base folder.
std::optional<std::filesystem::path> chemin_file_mutations(const WifiState& etat, const DossierLocal& dossier);

// --- Under the state lock ---
bool file_pleine(const WifiState& etat);
// Numbers the change, queues it and leaves its line for the disk; returns its number.
std::uint64_t mettre_en_file(WifiState& etat, json entree);
// A change read back from the log at start-up, already numbered: queued as it was.
void reprendre_en_file(WifiState& etat, json entree);
// The server changed the accounts or the invitations: they take the next number, so that a
// confirmation given for an earlier pull does not count for them.
void noter_comptes_changes(WifiState& etat);
void noter_invitations_changees(WifiState& etat);
// The number of the queued change with this op_uuid, 0 when none is queued.
std::uint64_t sequence_en_file(const WifiState& etat, std::string_view op_uuid);
// Drops the queued changes up to `jusqu_a` (at most the last number given), and the accounts'
// and invitations' marks it covers; true when the confirmed number moved.
bool confirmer_file(WifiState& etat, std::uint64_t jusqu_a);
// The log's whole content for the changes queued now.
std::string texte_file(const WifiState& etat);

// --- Without the state lock ---
// Returns once the log holds change `sequence`, writing it with every line waiting before it;
// false when the disk refused (the lines stay waiting for the next try).
bool rendre_durable(WifiStatePartage& partage, const DossierLocal& dossier, std::uint64_t sequence);
// Rewrites the log with the unconfirmed changes only; false when the disk refused.
bool compacter_file(WifiStatePartage& partage, const DossierLocal& dossier);

// A log as read back. A last line without its end was never acknowledged (the power went
// before its sync): it is dropped. Any other line that does not read makes the file unreadable.
struct FileLue {
  std::vector<json> entrees;  // in sequence order, each once, above the confirmed number
  bool coupee = false;        // a torn last line was dropped
  std::size_t illisibles = 0;
};
FileLue lire_file(std::string_view texte, std::uint64_t confirmee);

}  // namespace kovali::equipe
