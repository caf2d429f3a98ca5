// Benchmark driver: a team server holding a 5 000-record snapshot, one signed-in session and one
// invitation (code 482913).
// Prints "PRET <port> <token>" once listening, then serves until its standard input closes.
// A line "tirer N" on its input pulls N times as the owner's console does, 20 ms apart, and
// prints the latencies' p50 and p99 in microseconds as one JSON line; a line "file" prints the
// number of changes queued and not yet confirmed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>
#include <filesystem>
#include <iostream>
#include <string>

#include "team_server/commandes_equipe.hpp"
#include "team_server/sessions.hpp"

using namespace kovali;
using nlohmann::json;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: equipe-serveur <port> <dossier d'état> [tampon d'envoi]\n";
    return 2;
  }
  WifiRuntime runtime;
  const std::filesystem::path dossier = argv[2];
  runtime.dossier_local = [dossier] { return std::optional<std::filesystem::path>(dossier); };
  // A large file for slow readers to hold.
  const std::string gros(4U << 20, 'k');
  runtime.interface = [gros](std::string_view chemin) -> std::optional<FichierInterface> {
    if (chemin == "/gros.bin") return FichierInterface{gros, "application/octet-stream"};
    return FichierInterface{"<html><head></head></html>", "text/html; charset=utf-8"};
  };
  equipe::ReglagesEcoute reglages;
  if (argc > 3) reglages.tampon_envoi = std::stoi(argv[3]);

  json fiches = json::array();
  for (int i = 0; i < 5000; ++i) {
    fiches.push_back({{"id", "fiche-" + std::to_string(i)},
                      {"nom", "Membre " + std::to_string(i)},
                      {"telephone", "+237 6 90 00 " + std::to_string(10000 + i)},
                      {"montant", 5000 + i},
                      {"date", "28/11/2026"},
                      {"statut", "Payé"},
                      {"version_enregistrement", 1},
                      {"op_uuid", "00000000-0000-4000-8000-" + std::to_string(100000000000 + i)},
                      {"cree_le", "2026-11-28T09:15:02.123Z"},
                      {"modifie_le", "2026-11-28T09:15:02.123Z"}});
  }
  const json snapshot = {{"structure", {{"nomOrganisme", "Tontine du banc"}}},
                         {"comptes", {{{"id", "c1"}, {"identifiant", "awa"}, {"role", "gestionnaire"},
                                       {"actif", true}, {"pin_hash_hex", "p"}}}},
                         // An invitation that never expires: phones join with it as often as they like.
                         {"invitations", {{{"code", "482913"}, {"collaborateur_id", "c1"}, {"statut", "active"}}}},
                         {"tables", {{"module1", fiches}}}};
  auto issue =
      equipe::demarrer_serveur_wifi(runtime, static_cast<std::uint16_t>(std::stoi(argv[1])), snapshot.dump(), reglages);
  if (!issue.ok()) {
    std::cerr << issue.erreur() << '\n';
    return 1;
  }
  const json statut = json::parse(issue.valeur());
  std::string jeton;
  {
    std::lock_guard verrou(runtime.state->verrou);
    const auto reponse = equipe::route_login(runtime.state->etat, R"({"identifiant":"awa","pin_hash_hex":"p"})",
                                             {runtime.horloge_ms(), runtime.dossier_local});
    jeton = json::parse(reponse.corps)["token"];
  }
  std::cout << "PRET " << statut["port"] << ' ' << jeton << std::endl;
  std::string ligne;
  while (std::getline(std::cin, ligne)) {
    if (ligne == "file") {
      std::lock_guard verrou(runtime.state->verrou);
      std::cout << "{\"en_file\":" << runtime.state->etat.mutations.size() << "}" << std::endl;
      continue;
    }
    if (!ligne.starts_with("tirer ")) continue;
    std::vector<long> durees;
    for (int i = std::stoi(ligne.substr(6)); i > 0; --i) {
      const auto debut = std::chrono::steady_clock::now();
      // The owner's cycle: pull, then confirm what was handed over.
      const auto tire = json::parse(equipe::tirer_mutations_wifi(runtime));
      if (const auto confirme = equipe::confirmer_mutations_wifi(runtime, tire["jusqu_a"].get<std::uint64_t>()); !confirme.ok()) {
        std::cerr << confirme.erreur() << '\n';
        return 1;
      }
      durees.push_back(static_cast<long>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - debut).count()));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::sort(durees.begin(), durees.end());
    const auto rang = [&](double q) { return durees[std::min(durees.size() - 1, static_cast<std::size_t>(q * durees.size()))]; };
    std::cout << "{\"p50_us\":" << rang(0.5) << ",\"p99_us\":" << rang(0.99) << ",\"tirages\":" << durees.size() << "}"
              << std::endl;
  }
  equipe::arreter_serveur_wifi(runtime);
  return 0;
}
