#include "team_server/ecouteur.hpp"

#include <system_error>

#include "platform/reseau.hpp"
#include "team_server/boucle_connexions.hpp"

namespace kovali::equipe {

namespace pf = plateforme;

BoucleEcoute::BoucleEcoute(std::unique_ptr<Boucle> b) : boucle(std::move(b)) {}
BoucleEcoute::BoucleEcoute(BoucleEcoute&&) noexcept = default;
BoucleEcoute::~BoucleEcoute() = default;

Resultat<BoucleEcoute> preparer_boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, TableRoutes routes,
                                       ReglagesEcoute reglages) {
  try {
    auto boucle = std::make_unique<Boucle>(std::move(ecoute), std::move(running), std::move(routes), reglages);
    if (!boucle->valide()) {
      return Echec{"Impossible de surveiller les connexions Wi-Fi : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau())};
    }
    return BoucleEcoute(std::move(boucle));
  } catch (const std::system_error& e) {
    return Echec{std::string("Impossible de démarrer les fils du serveur Wi-Fi : ") + e.what()};
  }
}

void executer_boucle(BoucleEcoute boucle) { boucle.boucle->executer(); }

}  // namespace kovali::equipe
