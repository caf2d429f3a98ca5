#pragma once
// The named commands the interface calls, each with its argument names and types. A call with
// a missing or mistyped argument is refused before the command runs; both bridges (the window's
// script message handler and browser mode's POST /__hote/invoke) dispatch through this table.
//
// Registering commands: `construire_table_commandes()` (table_commandes.cpp) builds the host's
// table. The file and link commands come from `enregistrer_commandes_fichiers(table)`; the team
// server's six commands are registered there by one call
// `kovali::equipe::enregistrer_commandes_equipe(table)` (team_server/commandes_equipe.hpp).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/resultat.hpp"

namespace kovali {
class WifiRuntime;
}

namespace kovali::commandes {

enum class TypeArgument { texte, booleen, entier_u16, entier_naturel };

struct Argument {
  std::string nom;
  TypeArgument type;
};

// Arguments are already checked against the declaration when the handler runs. It answers a
// result (JSON null for "nothing"), or the French failure message.
using Gestionnaire = std::function<Resultat<nlohmann::json>(const nlohmann::json& arguments, WifiRuntime& runtime)>;

struct Commande {
  std::string nom;
  std::vector<Argument> arguments;
  Gestionnaire executer;
};

enum class Issue { reussie, echouee, refusee };

// The outcome of one call as both bridges send it back.
struct Reponse {
  Issue issue;
  nlohmann::json resultat;  // when reussie
  std::string erreur;       // when echouee (the command's message) or refusee (unknown, bad arguments)

  // {"ok":true,"resultat":…} or {"ok":false,"erreur":"…"}
  nlohmann::json enveloppe() const;
  // 200, 422 or 400.
  int statut_http() const;
};

class TableCommandes {
 public:
  // Throws std::logic_error when the name is already taken.
  void enregistrer(Commande commande);
  const Commande* trouver(std::string_view nom) const;
  std::vector<std::string> noms() const;

  // Checks the arguments, then runs the handler; a handler that throws is reported as a failure.
  Reponse appeler(std::string_view nom, const nlohmann::json& arguments, WifiRuntime& runtime) const;

 private:
  std::vector<Commande> commandes_;
};

// Checks one argument object against a declaration; the French refusal, or empty when valid.
std::string verifier_arguments(const Commande& commande, const nlohmann::json& arguments);

TableCommandes construire_table_commandes();

}  // namespace kovali::commandes
