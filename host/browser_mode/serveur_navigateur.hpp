#pragma once
// Browser mode's server: 127.0.0.1 only, on one fixed port, the bridge's routes as a table of
// the host's one HTTP core (the team server's event loop, reader and writer).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browser_mode/aiguillage.hpp"
#include "platform/reseau.hpp"
#include "team_server/ecouteur.hpp"

namespace kovali::navigateur {

inline constexpr std::uint16_t PORT_NAVIGATEUR_DEFAUT = 47819;

// The listening socket. The port never moves: it is part of the page's origin, and another
// origin would show the user an empty database.
class EcouteLocale {
 public:
  // A failure says, in French, why the port cannot be taken.
  Resultat<void> ouvrir(std::uint16_t port);
  plateforme::DescripteurFichier ceder() { return std::move(socket_); }

 private:
  plateforme::DescripteurFichier socket_;
};

std::string message_port_indisponible(std::uint16_t port, int numero_erreur);

// The bridge's routes: Host, origin and token are checked on the head, before anything is
// kept for a body; only an authenticated call of the bridge has its body read.
equipe::TableRoutes table_pont(std::shared_ptr<const Aiguillage> aiguillage);

// The owner's server: a few connections (the window's, and room for a second tab), the
// bridge's large bodies (a backup) for authenticated calls only.
equipe::ReglagesEcoute reglages_pont();

}  // namespace kovali::navigateur
