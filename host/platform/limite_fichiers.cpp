#include "platform/limite_fichiers.hpp"

#ifndef _WIN32
#include <sys/resource.h>

#include <algorithm>
#endif

namespace kovali::plateforme {

namespace {
constexpr std::size_t PLAFOND = 65536;
}

#ifdef _WIN32

// Sockets and file handles are kernel handles there, with no small per-process limit to raise;
// connections never go through select() either.
std::size_t relever_limite_fichiers() { return PLAFOND; }

#else

std::size_t relever_limite_fichiers() {
  // Descriptors are used as they are, never through select(): no reason to stay at 1 024.
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0) return 1024;
  const rlim_t voulue = limite.rlim_max == RLIM_INFINITY ? PLAFOND : std::min<rlim_t>(limite.rlim_max, PLAFOND);
  if (limite.rlim_cur != RLIM_INFINITY && limite.rlim_cur < voulue) {
    rlimit relevee = limite;
    relevee.rlim_cur = voulue;
    if (::setrlimit(RLIMIT_NOFILE, &relevee) == 0) limite = relevee;
  }
  return limite.rlim_cur == RLIM_INFINITY ? PLAFOND : static_cast<std::size_t>(limite.rlim_cur);
}

#endif

}  // namespace kovali::plateforme
