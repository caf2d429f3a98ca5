#pragma once
// Readiness of many sockets at once: epoll on Linux, WSAPoll on Windows. Only "readable" is
// watched (a peer's close counts as readable): writes are done by blocking answer threads.
#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/reseau.hpp"

#ifndef _WIN32
#include "platform/descripteur_fichier.hpp"
#endif

#ifdef _WIN32
struct pollfd;
#else
struct epoll_event;
#endif

namespace kovali::plateforme {

class Scrutateur {
 public:
  Scrutateur();
  ~Scrutateur();
  Scrutateur(const Scrutateur&) = delete;
  Scrutateur& operator=(const Scrutateur&) = delete;

  // False when the system refused to create the mechanism (then nothing is ever ready).
  bool valide() const;
  // Watches `s` for reading, or stops watching it for a while (it stays registered).
  bool ajouter(SocketNatif s);
  void suspendre(SocketNatif s, bool suspendu);
  void retirer(SocketNatif s);
  // Waits at most `delai_ms`; the sockets that can be read without blocking.
  std::span<const SocketNatif> attendre(int delai_ms);

 private:
#ifdef _WIN32
  std::vector<::pollfd> surveillees_;
  std::unordered_map<SocketNatif, std::size_t> positions_;
#else
  DescripteurFichier epoll_;
  std::vector<::epoll_event> evenements_;
#endif
  std::vector<SocketNatif> pretes_;
};

}  // namespace kovali::plateforme
