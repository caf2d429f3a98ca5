// The team commands in the host's command table: argument names and types as the interface
// sends them, results as JSON text.
#include "app/interface_embarquee.hpp"
#include "commands/table_commandes.hpp"
#include "team_server/commandes_equipe.hpp"

namespace kovali::equipe {

namespace {

using commandes::TypeArgument;
using nlohmann::json;

// The commands' results are JSON documents as text: the bridge carries them as a JSON string.
Resultat<json> en_resultat(Resultat<std::string> issue) {
  if (!issue.ok()) return issue.echec();
  return json(std::move(issue).valeur());
}

Resultat<json> rien() { return json(); }

}  // namespace

void enregistrer_commandes_equipe(commandes::TableCommandes& table) {
  table.enregistrer({"demarrer_serveur_wifi",
                     {{"port", TypeArgument::entier_u16}, {"snapshotJson", TypeArgument::texte}},
                     [](const json& arguments, WifiRuntime& runtime) {
                       // Phones get the same embedded interface as the window unless a test gave another.
                       if (!runtime.interface) runtime.interface = resolveur_interface_embarquee();
                       return en_resultat(demarrer_serveur_wifi(runtime, arguments.at("port").get<std::uint16_t>(),
                                                                arguments.at("snapshotJson").get_ref<const std::string&>()));
                     }});
  table.enregistrer({"arreter_serveur_wifi", {}, [](const json&, WifiRuntime& runtime) {
                       arreter_serveur_wifi(runtime);
                       return rien();
                     }});
  table.enregistrer({"etat_serveur_wifi", {}, [](const json&, WifiRuntime& runtime) {
                       return en_resultat(etat_serveur_wifi(runtime));
                     }});
  table.enregistrer({"maj_snapshot_wifi",
                     {{"snapshotJson", TypeArgument::texte}},
                     [](const json& arguments, WifiRuntime& runtime) {
                       return en_resultat(
                           maj_snapshot_wifi(runtime, arguments.at("snapshotJson").get_ref<const std::string&>()));
                     }});
  table.enregistrer({"tirer_mutations_wifi", {}, [](const json&, WifiRuntime& runtime) {
                       return en_resultat(tirer_mutations_wifi(runtime));
                     }});
  table.enregistrer({"confirmer_mutations_wifi",
                     {{"jusqu_a", TypeArgument::entier_naturel}},
                     [](const json& arguments, WifiRuntime& runtime) {
                       return en_resultat(confirmer_mutations_wifi(runtime, arguments.at("jusqu_a").get<std::uint64_t>()));
                     }});
  table.enregistrer({"revoquer_session_wifi",
                     {{"token", TypeArgument::texte}},
                     [](const json& arguments, WifiRuntime& runtime) {
                       revoquer_session_wifi(runtime, arguments.at("token").get_ref<const std::string&>());
                       return rien();
                     }});
}

}  // namespace kovali::equipe
