// Fuzzes the request reader as the network feeds it (arbitrary chunking), then routes what it
// parsed through every handler against a small published state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "team_server/echange.hpp"
#include "team_server/limiteur_essais.hpp"
#include "team_server/requete_lan.hpp"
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
  // The first byte picks the chunk size the "network" delivers.
  const std::size_t morceau = 1 + donnees[0] % 64;
  std::string_view reste(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  const std::size_t recu = reste.size();
  auto lire = [&](std::span<char> destination) -> long {
    if (reste.empty()) return 0;
    const std::size_t n = std::min({morceau, destination.size(), reste.size()});
    std::copy_n(reste.data(), n, destination.data());
    reste.remove_prefix(n);
    return static_cast<long>(n);
  };
  const auto requete = lire_requete(lire);
  if (!requete) return 0;
  if (requete->body.size() > CORPS_MAX || requete->body.size() > recu) std::abort();

  static ContexteServeur contexte = contexte_essai();
  maintenant_ms += 1000;
  // The chunk byte also names the peer, among a few more addresses than the table holds.
  LanRequest avec_adresse = *requete;
  avec_adresse.adresse = "10.0.0." + std::to_string(donnees[0] % 24);
  const ReponseLan reponse = repondre(contexte, avec_adresse);
  const std::string tete = tete_reponse(reponse);
  if (!tete.starts_with("HTTP/1.1 ") || !tete.ends_with("\r\n\r\n")) std::abort();
  const bool comprime = reponse.entetes.find("Content-Encoding: gzip") != std::string::npos;
  if (reponse.type_media.starts_with("application/json") && reponse.statut != 304 && !comprime &&
      !nlohmann::json::accept(reponse.corps)) {
    std::abort();
  }
  if (comprime && (reponse.corps.size() < 18 || reponse.corps[0] != '\x1f')) std::abort();
  return 0;
}
