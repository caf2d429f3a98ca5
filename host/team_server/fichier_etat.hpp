#pragma once
// "wifi_state.json": sessions, applied operation identifiers and the revision kept across runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/wifi_runtime.hpp"
#include "team_server/etat_partage.hpp"

namespace kovali::equipe {

// <base>/KOVALI/<cleaned identifiant_paquet>/wifi_state.json, or nothing without a base folder.
std::optional<std::filesystem::path> chemin_fichier_etat(const WifiState& etat, const DossierLocal& dossier);

// The file's content at one moment. Taken under the state lock, written once the lock is
// released, so that an fsync never holds up the owner's commands or other phones.
struct CopieEtat {
  std::filesystem::path chemin;
  std::string texte;
  std::uint64_t numero = 0;  // a copy with a higher number holds every change of a lower one
};

// Nothing without a base folder, nor before the files were read (see charger_fichier_etat).
std::optional<CopieEtat> copier_etat(const WifiState& etat, const DossierLocal& dossier);

// Under `partage.verrou`: gives the copy its place in the order of copies.
void numeroter_copie(WifiStatePartage& partage, CopieEtat& copie);
// Without the state lock: returns once the file holds the copy's changes (written now, or by
// a later copy already on disk), true then; false when the disk refused it (the server keeps
// working from memory, but must not tell a phone that its change is saved).
bool ecrire_copie_dans_l_ordre(WifiStatePartage& partage, const CopieEtat& copie);

// Written through the durable write; a failure is ignored: the server keeps working from memory.
void ecrire_fichier_etat(const WifiState& etat, const DossierLocal& dossier);

// Once per run, before anything is written over them: reads the state file and the queue log.
// A file that cannot be read is moved aside under a dated name and the owner is told (in
// `mis_de_cote`); the server goes on from what could be read. A torn last line of the log is
// dropped and the log rewritten. Returns the queued changes restored, which the caller replays
// onto the tables; true in `log_a_jour` when the log on disk holds every queued change.
nlohmann::json charger_fichier_etat(WifiState& etat, const DossierLocal& dossier, std::int64_t maintenant_ms,
                                    bool* log_a_jour = nullptr);
// The same for the running server: takes the file lock, then the state lock.
nlohmann::json charger_fichiers_equipe(WifiStatePartage& partage, const DossierLocal& dossier, std::int64_t maintenant_ms);

}  // namespace kovali::equipe
