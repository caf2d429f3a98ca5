#pragma once
// What the program needs before it shows anything: the descriptor's values, the security
// policy and a usable embedded interface. Built once at start-up, on a thread of its own.
#include <string>

#include "app/interface_embarquee.hpp"

namespace kovali {

inline constexpr std::string_view ERREUR_FIL_CONFIGURATION = "unable to create thread with 8MiB stack";
inline constexpr std::string_view ERREUR_DEMARRAGE = "Erreur au démarrage de l'application KOVALI";
inline constexpr std::size_t PILE_CONFIGURATION = 8u * 1024u * 1024u;

struct ConfigurationApplication {
  std::string titre;
  std::string politique_securite;
  TableActifs interface;
};

// Throws std::runtime_error (French message) when the embedded interface cannot be served.
ConfigurationApplication materialiser_configuration(TableActifs interface);

// Materialises the configuration on a thread with an 8 MiB stack; on failure prints the fatal
// message on stderr and ends the process.
ConfigurationApplication configuration_ou_arret();

}  // namespace kovali
