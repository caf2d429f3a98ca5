#include "platform/aleatoire.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <sys/random.h>

namespace kovali::plateforme {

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
