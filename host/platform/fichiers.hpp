#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovali::plateforme {

// Writes `octets` to `cible`, creating it or replacing it entirely. The bytes go to a temporary
// file of the same folder, flushed to disk, then renamed over the target, so a crash never
// leaves half a document. The system's description of the failure, or nothing on success.
// `prive`: readable by its owner only (files holding session tokens).
std::optional<std::string> ecrire_fichier_remplacant(const std::filesystem::path& cible, std::string_view octets,
                                                     bool prive = false);

}  // namespace kovali::plateforme
