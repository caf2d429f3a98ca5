#pragma once
// The team commands, independent of the bridge that carries them.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/wifi_runtime.hpp"
#include "platform/resultat.hpp"
#include "team_server/ecouteur.hpp"

namespace kovali::commandes {
class TableCommandes;
}

namespace kovali::equipe {

// Results are JSON documents serialised to one text, as the interface expects them.
Resultat<std::string> demarrer_serveur_wifi(WifiRuntime& runtime, std::uint16_t port, std::string_view snapshot_json,
                                            ReglagesEcoute reglages = {});
void arreter_serveur_wifi(WifiRuntime& runtime);
std::string etat_serveur_wifi(WifiRuntime& runtime);
Resultat<std::string> maj_snapshot_wifi(WifiRuntime& runtime, std::string_view snapshot_json);
std::string tirer_mutations_wifi(WifiRuntime& runtime);
inline constexpr std::string_view MSG_CONFIRMATION_NON_ENREGISTREE =
    "La réception des modifications n’a pas pu être enregistrée sur le disque : elles seront remises au prochain cycle.";
// The owner's side holds every pulled change up to `jusqu_a`: they leave the queue and its log.
Resultat<std::string> confirmer_mutations_wifi(WifiRuntime& runtime, std::uint64_t jusqu_a);
void revoquer_session_wifi(WifiRuntime& runtime, std::string_view token);

// Adds the team commands to the host's table (window bridge and browser mode alike).
void enregistrer_commandes_equipe(commandes::TableCommandes& table);

}  // namespace kovali::equipe
