#pragma once
// The listener: port choice, the advertised address, and the loop that reads requests and
// hands complete ones to a bounded pool of threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "team_server/routage.hpp"

namespace kovali::equipe {

// Sole owner of one socket.
class Prise {
 public:
  Prise() = default;
  explicit Prise(int fd) : fd_(fd) {}
  ~Prise();
  Prise(Prise&& autre) noexcept;
  Prise& operator=(Prise&& autre) noexcept;
  Prise(const Prise&) = delete;
  Prise& operator=(const Prise&) = delete;
  int get() const { return fd_; }
  bool valide() const { return fd_ >= 0; }
  void fermer();

 private:
  int fd_ = -1;
};

// Settings of the loop; fixed in the program, smaller in tests.
struct ReglagesEcoute {
  int delai_lecture_ms = 5000;  // read and write timeouts of a connection
  std::size_t fils = 16;        // threads answering complete requests
  std::size_t connexions_max = 1024;  // beyond it, new connections wait in the backlog
};

struct EcouteOuverte {
  Prise prise;
  std::uint16_t port;
};

// Listens on 0.0.0.0 at `port` and the next nine, then on a port the system chooses.
// On failure, the French message to reject the command with.
std::variant<EcouteOuverte, std::string> ouvrir_ecoute(std::uint16_t port);

// The local address of the interface that leads to the usual gateways, or "127.0.0.1".
std::string adresse_annoncee();

// Runs until `running` is cleared; then closes the listener and waits for the answers in hand.
void boucle_ecoute(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, ContexteServeur contexte,
                   ReglagesEcoute reglages = {});

}  // namespace kovali::equipe
