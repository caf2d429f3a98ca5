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

// Written to a temporary file in the same folder, flushed, then renamed over the old one.
// Failures are ignored: the server keeps working from memory.
void ecrire_fichier_etat(const WifiState& etat, const DossierLocal& dossier);

// Missing, unreadable or non-JSON file: nothing changes. Returns the queued changes it restored
// (not yet in memory), which the caller replays onto the tables.
nlohmann::json charger_fichier_etat(WifiState& etat, const DossierLocal& dossier, std::int64_t maintenant_ms);

}  // namespace kovali::equipe
