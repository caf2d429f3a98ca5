#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resultat.hpp"

namespace kovali::plateforme {

// Hands a file path or a URL to the desktop's default handler without waiting for it: xdg-open
// with the target as its only argument on Linux, ShellExecuteW on Windows; never a shell or
// "cmd". On failure, the system's description of why it did not start.
Resultat<void> ouvrir_avec_le_systeme(std::string_view cible);

// Starts `programme` (searched in PATH) with its arguments, no shell, not waited for; on Linux
// the child is reaped in the background so that it never lingers as a zombie.
Resultat<void> lancer_detache(std::string_view programme, std::span<const std::string> arguments);
Resultat<void> lancer_detache(std::string_view programme, std::string_view argument);

#ifdef _WIN32
// One argument quoted for a Windows command line, so that the child reads it back unchanged.
std::wstring argument_ligne_commande(std::string_view argument);
#endif

}  // namespace kovali::plateforme
