#pragma once
// Readiness of many non-blocking sockets at once, and a way for another thread to wake the
// waiter. epoll on Linux; WSAPoll on Windows, woken through a loopback socket pair.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/descripteur_fichier.hpp"

namespace kovali::plateforme {

class BoucleEvenements {
 public:
  // Interest in a socket: bits of `lecture` and `ecriture`.
  static constexpr unsigned lecture = 1;
  static constexpr unsigned ecriture = 2;

  struct Evenement {
    DescripteurNatif fd;
    bool lisible;      // data, end of stream or an error to read
    bool inscriptible;
  };

  BoucleEvenements();
  // False when the system refused the mechanism; nothing else works then.
  bool valide() const;

  bool ajouter(DescripteurNatif fd, unsigned interet);
  bool modifier(DescripteurNatif fd, unsigned interet);
  void retirer(DescripteurNatif fd);

  // Waits up to `delai_ms` and fills `sortie` (cleared first). False when the wait failed
  // for another reason than a signal.
  bool attendre(std::vector<Evenement>& sortie, int delai_ms);
  // Makes the current or next `attendre` return; callable from any thread.
  void reveiller();

 private:
#ifdef _WIN32
  struct Surveillee {
    DescripteurNatif fd;
    unsigned interet;
    // The peer closed its side while only writing is wanted: WSAPoll would report that at
    // once on every wait, so the socket is offered for writing after each wait instead.
    bool pair_parti = false;
  };
  std::vector<Surveillee> surveillees_;
  std::unordered_map<DescripteurNatif, std::size_t> positions_;
  DescripteurFichier eveil_lecture_;
  DescripteurFichier eveil_ecriture_;
#else
  DescripteurFichier poller_;
  DescripteurFichier eveil_;
#endif
};

}  // namespace kovali::plateforme
