#pragma once
// Where the team server listens: its port, searched from the one asked for, and the address
// phones are told to open.
#include <cstdint>
#include <string>

#include "platform/descripteur_fichier.hpp"
#include "platform/resultat.hpp"

namespace kovali::equipe {

// The one owner type of descriptors: a socket is closed when its owner goes away.
using Prise = plateforme::DescripteurFichier;

struct EcouteOuverte {
  Prise prise;
  std::uint16_t port;
};

// Listens on 0.0.0.0 at `port` and the next nine, then on a port the system chooses.
Resultat<EcouteOuverte> ouvrir_ecoute(std::uint16_t port);

// The local address of the interface that leads to the usual gateways, or "127.0.0.1".
std::string adresse_annoncee();

}  // namespace kovali::equipe
