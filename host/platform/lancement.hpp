#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kovali::plateforme {

// Hands a file path or a URL to the desktop's default handler (xdg-open, with the target as
// its only argument and no shell in between) without waiting for it. The system's
// description of the failure to start it, or nothing.
std::optional<std::string> ouvrir_avec_le_systeme(std::string_view cible);

// Starts `programme` (searched in PATH) with one argument, no shell, not waited for; the
// child is reaped in the background so that it never lingers as a zombie.
std::optional<std::string> lancer_detache(std::string_view programme, std::string_view argument);

}  // namespace kovali::plateforme
