#pragma once
#include <filesystem>

namespace kovali::plateforme {

// Where saved documents go: USERPROFILE/Documents when USERPROFILE is set, else LOCALAPPDATA;
// otherwise, on Linux, the XDG documents folder, else $HOME/Documents; last the temporary folder.
std::filesystem::path dossier_base_documents();

}  // namespace kovali::plateforme
