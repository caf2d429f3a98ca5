#pragma once
// The process's open-file limit: raised once at start so that phones' connections and the
// owner's own files do not compete for a small default.
#include <cstddef>

namespace kovali::plateforme {

// Raises the soft limit towards the hard one; returns the soft limit in force afterwards.
std::size_t relever_limite_fichiers();

}  // namespace kovali::plateforme
