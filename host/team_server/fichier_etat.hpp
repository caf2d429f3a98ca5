#pragma once
// "wifi_state.json": sessions, applied operation identifiers and the revision kept across runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/wifi_runtime.hpp"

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

// Nothing without a base folder.
std::optional<CopieEtat> copier_etat(const WifiState& etat, const DossierLocal& dossier);

// Under `partage.verrou`: gives the copy its place in the order of copies.
void numeroter_copie(WifiStatePartage& partage, CopieEtat& copie);
// Without the state lock: returns once the file holds the copy's changes (written now, or by
// a later copy already on disk), true then; false when the disk refused it (the server keeps
// working from memory, but must not tell a phone that its change is saved).
bool ecrire_copie_dans_l_ordre(WifiStatePartage& partage, const CopieEtat& copie);

// Written to a temporary file in the same folder, flushed, then renamed over the old one.
// Failures are ignored: the server keeps working from memory.
void ecrire_fichier_etat(const WifiState& etat, const DossierLocal& dossier);

// Missing, unreadable or non-JSON file: nothing changes. Returns the queued changes it restored
// (not yet in memory), which the caller replays onto the tables.
nlohmann::json charger_fichier_etat(WifiState& etat, const DossierLocal& dossier, std::int64_t maintenant_ms);

}  // namespace kovali::equipe
