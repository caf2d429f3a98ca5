#pragma once
// Browser mode's listener: 127.0.0.1 only, on one fixed port, connections served by a small
// bounded pool (when it is busy, new connections wait in the listen backlog).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser_mode/aiguillage.hpp"
#include "platform/reseau.hpp"

namespace kovali::navigateur {

inline constexpr std::uint16_t PORT_NAVIGATEUR_DEFAUT = 47819;
// Browsers keep up to six connections per origin alive; the pool leaves room for two tabs.
inline constexpr std::size_t TAILLE_POOL = 16;
inline constexpr int DELAI_SOCKET_SECONDES = 5;

// The listening socket. The port never moves: it is part of the page's origin, and another
// origin would show the user an empty database.
class EcouteLocale {
 public:
  // The French message to show when the port cannot be taken, or nothing.
  std::optional<std::string> ouvrir(std::uint16_t port);
  const plateforme::DescripteurFichier& prise() const { return socket_; }

 private:
  plateforme::DescripteurFichier socket_;
};

std::string message_port_indisponible(std::uint16_t port, int numero_erreur);

class ServeurNavigateur {
 public:
  ServeurNavigateur(EcouteLocale ecoute, Aiguillage aiguillage);
  ~ServeurNavigateur();
  ServeurNavigateur(const ServeurNavigateur&) = delete;
  ServeurNavigateur& operator=(const ServeurNavigateur&) = delete;

  // Accepts connections until the listening socket fails.
  void servir();

 private:
  void travailler();
  void servir_connexion(plateforme::DescripteurFichier connexion) const;

  EcouteLocale ecoute_;
  Aiguillage aiguillage_;
  std::mutex verrou_;
  std::condition_variable changement_;
  std::deque<plateforme::DescripteurFichier> en_attente_;
  bool arret_ = false;
  std::vector<std::thread> ouvriers_;
};

}  // namespace kovali::navigateur
