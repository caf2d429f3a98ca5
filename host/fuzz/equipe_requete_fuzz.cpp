// Fuzzes the team server as the HTTP core serves it: the core's reader fed in arbitrary chunks,
// then the team routes (the answers the loop gives itself, and the pool's) against a small
// published state.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "coeur_http_fuzz.hpp"
#include "team_server/echange.hpp"
#include "team_server/limiteur_essais.hpp"
#include "team_server/routage.hpp"

using namespace kovali;
using namespace kovali::equipe;

namespace {

// The clock moves a second per input, so that throttled keys are locked, then freed, then forgotten.
std::int64_t maintenant_ms = 1795857302123;

ContexteServeur contexte_essai() {
  ContexteServeur contexte;
  contexte.partage = std::make_shared<WifiStatePartage>();
  contexte.horloge_ms = [] { return maintenant_ms; };
  // A small table, so that its bound and its overflow key are reached.
  contexte.limiteur = std::make_shared<LimiteurEssais>(ReglagesLimiteur{.essais_libres = 2, .attente_initiale_ms = 1000,
                                                                        .attente_max_ms = 8000, .oubli_ms = 30000,
                                                                        .entrees_max = 16});
  contexte.interface = [](std::string_view) -> std::optional<FichierInterface> {
    return FichierInterface{"<html><head></head></html>", "text/html; charset=utf-8"};
  };
  appliquer_snapshot(contexte.partage->etat, nlohmann::json::parse(R"({
    "comptes":[{"id":"c1","identifiant":"awa","role":"gestionnaire","actif":true,"sel_hex":"s",
                "pin_hash_hex":"p","mot_de_passe_hash_hex":"m","premier_acces":true}],
    "invitations":[{"code":"111111","statut":"active","identifiant":"awa","expire_le_ms":1795857999999}],
    "tables":{"module1":[{"id":"f1","version_enregistrement":3}]}})"));
  return contexte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  static const TableRoutes table = table_equipe(contexte_essai());
  maintenant_ms += 1000;
  // The first byte picks the chunk size the "network" delivers; it also names the peer, among a
  // few more addresses than the throttle table holds.
  const std::size_t morceau = 1 + donnees[0] % 64;
  const std::string_view octets(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  const auto reponse = fuzz::passer_par_le_coeur(table, octets, morceau, "10.0.0." + std::to_string(donnees[0] % 24));
  if (!reponse) return 0;
  fuzz::verifier_reponse(*reponse);
  const bool comprime = reponse->entetes.find("Content-Encoding: gzip") != std::string::npos;
  if (reponse->type_media.starts_with("application/json") && reponse->statut != 304 && !comprime) {
    fuzz::verifier(nlohmann::json::accept(reponse->corps));
  }
  if (comprime) fuzz::verifier(reponse->corps.size() >= 18 && reponse->corps[0] == '\x1f');
  return 0;
}
