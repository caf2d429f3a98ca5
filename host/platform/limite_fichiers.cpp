#include "platform/limite_fichiers.hpp"

#include <sys/resource.h>

#include <algorithm>

namespace kovali::plateforme {

std::size_t relever_limite_fichiers() {
  // Descriptors are used as they are, never through select(): no reason to stay at 1 024.
  constexpr rlim_t PLAFOND = 65536;
  rlimit limite{};
  if (::getrlimit(RLIMIT_NOFILE, &limite) != 0) return 1024;
  const rlim_t voulue = limite.rlim_max == RLIM_INFINITY ? PLAFOND : std::min(limite.rlim_max, PLAFOND);
  if (limite.rlim_cur != RLIM_INFINITY && limite.rlim_cur < voulue) {
    rlimit relevee = limite;
    relevee.rlim_cur = voulue;
    if (::setrlimit(RLIMIT_NOFILE, &relevee) == 0) limite = relevee;
  }
  return limite.rlim_cur == RLIM_INFINITY ? PLAFOND : static_cast<std::size_t>(limite.rlim_cur);
}

}  // namespace kovali::plateforme
