#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/configuration.hpp"
#include "commands/table_commandes.hpp"
#include "platform/resultat.hpp"
#include "team_server/ecouteur.hpp"

namespace kovali::navigateur {

// Browser mode ready to serve: its port taken, its loop made and watching the listener.
struct ModeNavigateurPret {
  equipe::BoucleEcoute boucle;
  std::string adresse;  // what the page opens, token included
  // Cleared, it ends the loop once the answers in hand are sent.
  std::shared_ptr<std::atomic<bool>> en_marche;
};

// Takes the port and makes the loop; a failure (the port taken, the loop not made) says why in
// French, for the caller to show the way it shows things (a console line, a message box).
Resultat<ModeNavigateurPret> preparer_mode_navigateur(const ConfigurationApplication& configuration, std::uint16_t port,
                                                      const commandes::TableCommandes& commandes, WifiRuntime& runtime);

// Serves the interface to an ordinary browser on 127.0.0.1:<port> and prints the address to
// open. Returns the process exit code (only on failure: otherwise it serves until killed).
// `pret` runs once the port is taken, with the address (token included) the page opens.
using AdressePrete = std::function<void(const std::string& adresse)>;
int lancer_mode_navigateur(const ConfigurationApplication& configuration, std::uint16_t port,
                           const commandes::TableCommandes& commandes, WifiRuntime& runtime,
                           const AdressePrete& pret = {});

}  // namespace kovali::navigateur
