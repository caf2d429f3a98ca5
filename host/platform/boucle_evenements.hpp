#pragma once
// Readiness of many non-blocking sockets at once, and a way for another thread to wake the
// waiter. epoll on Linux; another system brings its own implementation of this interface.
#include <vector>

#include "platform/descripteur_fichier.hpp"

namespace kovali::plateforme {

class BoucleEvenements {
 public:
  // Interest in a socket: bits of `lecture` and `ecriture`.
  static constexpr unsigned lecture = 1;
  static constexpr unsigned ecriture = 2;

  struct Evenement {
    int fd;
    bool lisible;      // data, end of stream or an error to read
    bool inscriptible;
  };

  BoucleEvenements();
  // False when the system refused the mechanism; nothing else works then.
  bool valide() const { return poller_.valide() && eveil_.valide(); }

  bool ajouter(int fd, unsigned interet);
  bool modifier(int fd, unsigned interet);
  void retirer(int fd);

  // Waits up to `delai_ms` and fills `sortie` (cleared first). False when the wait failed
  // for another reason than a signal.
  bool attendre(std::vector<Evenement>& sortie, int delai_ms);
  // Makes the current or next `attendre` return; callable from any thread.
  void reveiller();

 private:
  DescripteurFichier poller_;
  DescripteurFichier eveil_;
};

}  // namespace kovali::plateforme
