#pragma once
// The fixed routing table of the team server.
#include <memory>
#include <optional>

#include "app/wifi_runtime.hpp"
#include "team_server/etat_partage.hpp"
#include "team_server/limiteur_essais.hpp"
#include "team_server/reponse_lan.hpp"
#include "team_server/requete_lan.hpp"
#include "team_server/table_routes.hpp"

namespace kovali::equipe {

// What every connection needs: a share of the state and the handles of its surroundings.
struct ContexteServeur {
  std::shared_ptr<WifiStatePartage> partage;
  HorlogeMs horloge_ms;
  DossierLocal dossier_local;
  ResolveurInterface interface;
  // Failed attempts of this server run; the owner's commands never go through it.
  std::shared_ptr<LimiteurEssais> limiteur = std::make_shared<LimiteurEssais>();
  // Accounts' failures: a short wait at most, whoever guesses (see REGLAGES_COMPTES).
  std::shared_ptr<LimiteurEssais> limiteur_comptes = std::make_shared<LimiteurEssais>(REGLAGES_COMPTES);
};

ContexteServeur contexte_de(const WifiRuntime& runtime);

// Answers one request; "/api/wifi/" handlers take the state lock, static serving does not.
ReponseLan repondre(const ContexteServeur& contexte, const LanRequest& requete);

// The same answer when it costs no wait (a refused Host, OPTIONS, or the info while the state
// lock is free), so that the listener gives it at once; nothing otherwise.
std::optional<ReponseLan> repondre_sans_attendre(const ContexteServeur& contexte, const LanRequest& requete);

// The team server's routes as a table of the HTTP core.
TableRoutes table_equipe(ContexteServeur contexte);

}  // namespace kovali::equipe
