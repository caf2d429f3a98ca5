#pragma once
// The browser profile the program's window runs on (Edge on Windows): made ready before its first
// start, and read from outside to tell whether the browser still runs on it.
#include <filesystem>

#include "platform/resultat.hpp"

namespace kovali::plateforme {

// Before the first start: no first-run pages, no offer to translate the French screens.
// An existing profile is left as the browser keeps it.
Resultat<void> preparer_profil_navigateur(const std::filesystem::path& profil);

// Whether a browser of the Chromium family runs on `profil` now: it holds the profile's lock
// (Windows: the lock file open; elsewhere: the lock link naming a live process of this machine).
bool navigateur_ouvert_sur(const std::filesystem::path& profil);

}  // namespace kovali::plateforme
