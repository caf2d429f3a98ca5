// Fuzzes the request reader as the network feeds it (arbitrary chunking), then routes what it
// parsed through every handler against a small published state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "team_server/echange.hpp"
#include "team_server/requete_lan.hpp"
#include "team_server/routage.hpp"

using namespace kovali;
using namespace kovali::equipe;

namespace {

ContexteServeur contexte_essai() {
  ContexteServeur contexte;
  contexte.partage = std::make_shared<WifiStatePartage>();
  contexte.horloge_ms = [] { return std::int64_t{1795857302123}; };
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
  const ReponseLan reponse = repondre(contexte, *requete);
  const std::string tete = tete_reponse(reponse);
  if (!tete.starts_with("HTTP/1.1 ") || !tete.ends_with("\r\n\r\n")) std::abort();
  if (reponse.type_media.starts_with("application/json") && !nlohmann::json::accept(reponse.corps)) std::abort();
  return 0;
}
