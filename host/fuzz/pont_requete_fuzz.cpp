// Fuzzes the owner's bridge as the HTTP core serves it: the core's reader fed in arbitrary
// chunks, the bridge's route table checking Host, origin and token on the head, then its answer.
// The commands are stand-ins (an echo, and the file save answering the length it was given).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/interface_embarquee.hpp"
#include "browser_mode/aiguillage.hpp"
#include "browser_mode/serveur_navigateur.hpp"
#include "coeur_http_fuzz.hpp"

using namespace kovali;
using equipe::fuzz::verifier;

// This program embeds no interface: the bridge's pages come from the stand-in below.
TableActifs kovali::table_interface_embarquee() { return {}; }

namespace {

constexpr std::uint16_t PORT = 47819;
constexpr std::string_view JETON = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

equipe::TableRoutes table_essai() {
  static WifiRuntime runtime;
  static commandes::TableCommandes commandes = [] {
    commandes::TableCommandes table;
    table.enregistrer({"echo", {{"texte", commandes::TypeArgument::texte}},
                       [](const nlohmann::json& a, WifiRuntime&) { return Resultat<nlohmann::json>(a.at("texte")); }});
    table.enregistrer({std::string(navigateur::COMMANDE_GROS_CORPS),
                       {{"contenuBase64", commandes::TypeArgument::texte}},
                       [](const nlohmann::json& a, WifiRuntime&) {
                         return Resultat<nlohmann::json>(a.at("contenuBase64").get_ref<const std::string&>().size());
                       }});
    return table;
  }();
  auto interface = [](std::string_view chemin) -> std::optional<FichierInterface> {
    if (chemin == "/app.js") return FichierInterface{"js", "text/javascript; charset=utf-8"};
    return FichierInterface{"<!doctype html><html><head></head></html>", "text/html; charset=utf-8"};
  };
  return navigateur::table_pont(std::make_shared<const navigateur::Aiguillage>(
      navigateur::ParametresAiguillage{PORT, std::string(JETON), interface, &commandes, &runtime}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  static const equipe::TableRoutes table = table_essai();
  // The first byte picks the chunk size the "network" delivers.
  const std::size_t morceau = 1 + donnees[0] % 64;
  const std::string_view octets(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  const auto reponse = equipe::fuzz::passer_par_le_coeur(table, octets, morceau, "127.0.0.1");
  if (!reponse) return 0;
  equipe::fuzz::verifier_reponse(*reponse);
  // The bridge's own answers are its JSON envelope; a command ran only for an authenticated call.
  if (reponse->type_media.starts_with("application/json")) {
    const auto corps = nlohmann::json::parse(reponse->corps, nullptr, false);
    verifier(corps.is_object() && corps.contains("ok"));
    if (corps["ok"] == true) verifier(reponse->statut == 200);
  }
  // No cross-origin header is ever sent.
  verifier(reponse->entetes.find("Access-Control-Allow-Origin") == std::string::npos);
  return 0;
}
