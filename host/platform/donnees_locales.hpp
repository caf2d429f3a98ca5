#pragma once
#include <filesystem>
#include <optional>

namespace kovali::plateforme {

// The value of an environment variable as a path; nothing when unset or empty.
std::optional<std::filesystem::path> variable_environnement(const char* nom);

// The per-user local application data folder: LOCALAPPDATA when set; on Linux otherwise
// $XDG_STATE_HOME, else $HOME/.local/state. Nothing when none of them is known.
std::optional<std::filesystem::path> dossier_donnees_locales();

}  // namespace kovali::plateforme
