#include "platform/aleatoire.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace kovali::plateforme {

#ifdef _WIN32
void octets_aleatoires(std::span<std::byte> destination) {
  std::size_t lus = 0;
  while (lus < destination.size()) {
    const auto morceau = static_cast<ULONG>(std::min<std::size_t>(destination.size() - lus, 1U << 20));
    const NTSTATUS statut = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(destination.data() + lus), morceau,
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (statut < 0) throw std::runtime_error("Source aléatoire indisponible : code " + std::to_string(statut));
    lus += morceau;
  }
}
#else
void octets_aleatoires(std::span<std::byte> destination) {
  std::size_t lus = 0;
  while (lus < destination.size()) {
    const ssize_t n = getrandom(destination.data() + lus, destination.size() - lus, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Source aléatoire indisponible : ") + std::strerror(errno));
    }
    lus += static_cast<std::size_t>(n);
  }
}
#endif

std::string hex_aleatoire(std::size_t octets) {
  static constexpr char chiffres[] = "0123456789abcdef";
  std::vector<std::byte> brut(octets);
  octets_aleatoires(brut);
  std::string texte;
  texte.reserve(octets * 2);
  for (std::byte b : brut) {
    const auto v = std::to_integer<unsigned>(b);
    texte.push_back(chiffres[v >> 4]);
    texte.push_back(chiffres[v & 0xF]);
  }
  return texte;
}

}  // namespace kovali::plateforme
