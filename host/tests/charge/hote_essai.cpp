// A host process for the loopback load test: the team server started as the owner's program
// starts it, with the real command table on its standard input (one JSON call per line,
// one JSON answer per line). Prints "PRET <port>" once listening.
// Usage: kovali_hote_essai <dossier d'état> <port> [limite de fichiers] [tampon d'envoi]
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "commands/table_commandes.hpp"
#include "team_server/commandes_equipe.hpp"

using namespace kovali;
using nlohmann::json;

namespace {

// A snapshot with one signed-in-able account and a large asset for slow readers.
json snapshot() {
  json fiches = json::array();
  for (int i = 0; i < 200; ++i) fiches.push_back({{"id", "f" + std::to_string(i)}, {"montant", i}});
  return {{"identifiant_paquet", "com.kovali.essai_charge"},
          {"structure", {{"nomOrganisme", "Tontine de l'essai"}}},
          {"comptes", {{{"id", "c1"}, {"identifiant", "awa"}, {"role", "gestionnaire"}, {"actif", true},
                        {"pin_hash_hex", "pin-awa"}, {"mot_de_passe_hash_hex", ""}}}},
          {"tables", {{"module1", fiches}}}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: kovali_hote_essai <dossier> <port> [limite de fichiers] [tampon d'envoi]\n";
    return 2;
  }
  const std::filesystem::path dossier = argv[1];
  if (argc > 3) {
    // Both limits: the host cannot raise itself above what is being tested.
    const rlim_t n = std::strtoul(argv[3], nullptr, 10);
    const rlimit limite{n, n};
    if (::setrlimit(RLIMIT_NOFILE, &limite) != 0) return 3;
  }
  equipe::ReglagesEcoute reglages;
  if (argc > 4) reglages.tampon_envoi = std::atoi(argv[4]);

  WifiRuntime runtime;
  runtime.dossier_local = [dossier] { return std::optional<std::filesystem::path>(dossier); };
  // One copy, shared by every answer, as the embedded interface's files are.
  const auto gros = std::make_shared<const std::string>(4U << 20, 'k');
  runtime.interface = [gros](std::string_view chemin) -> std::optional<FichierInterface> {
    if (chemin == "/gros.bin") return FichierInterface(gros, "application/octet-stream");
    return FichierInterface{"<html><head></head></html>", "text/html; charset=utf-8"};
  };
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  auto issue = equipe::demarrer_serveur_wifi(runtime, port, snapshot().dump(), reglages);
  if (!issue.ok()) {
    std::cerr << issue.erreur() << '\n';
    return 1;
  }
  std::cout << "PRET " << json::parse(issue.valeur())["port"] << std::endl;

  const commandes::TableCommandes table = commandes::construire_table_commandes();
  std::string ligne;
  while (std::getline(std::cin, ligne)) {
    const json appel = json::parse(ligne, nullptr, false);
    if (!appel.is_object()) {
      std::cout << R"({"ok":false,"erreur":"ligne illisible"})" << std::endl;
      continue;
    }
    const auto reponse = table.appeler(appel.value("commande", ""), appel.value("arguments", json::object()), runtime);
    std::cout << reponse.enveloppe().dump() << std::endl;
  }
  equipe::arreter_serveur_wifi(runtime);
  return 0;
}
