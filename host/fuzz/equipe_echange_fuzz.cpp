// Fuzzes snapshot application and mutations: the input is a snapshot, then one mutation body
// per line, each posted by a signed-in manager, with pulls and republished snapshots between.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include <unistd.h>

#include <filesystem>

#include "team_server/echange.hpp"
#include "platform/fichiers.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/sessions.hpp"
#include "team_server/tables_servies.hpp"

using namespace kovali;
using namespace kovali::equipe;
using nlohmann::json;

namespace {
constexpr std::int64_t T0 = 1795857302123;

void verifier(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  std::string_view entree(reinterpret_cast<const char*>(donnees), taille);
  const std::size_t fin = entree.find('\n');
  const std::string_view texte_snapshot = entree.substr(0, fin);
  entree = fin == std::string_view::npos ? std::string_view{} : entree.substr(fin + 1);

  WifiState etat;
  const Outils outils{T0, {}};
  appliquer_snapshot(etat, json::parse(R"({"comptes":[{"id":"c1","identifiant":"awa","role":"gestionnaire",
    "actif":true,"pin_hash_hex":"p"}]})"));
  const auto login = route_login(etat, R"({"identifiant":"awa","pin_hash_hex":"p"})", outils);
  const std::string jeton = json::parse(login.corps)["token"];
  const auto snapshot = parser_json(texte_snapshot);
  if (snapshot) appliquer_snapshot(etat, *snapshot);

  std::set<std::string> en_file;
  std::uint64_t revision = etat.revision;
  int tour = 0;
  while (!entree.empty()) {
    const std::size_t saut = entree.find('\n');
    const std::string_view corps = entree.substr(0, saut);
    entree = saut == std::string_view::npos ? std::string_view{} : entree.substr(saut + 1);

    const auto reponse = route_mutate(etat, jeton, corps, outils);
    const json r = json::parse(reponse.corps);  // always JSON
    verifier(etat.revision >= revision);
    if (reponse.statut == 200 && !r.contains("idempotent")) {
      verifier(etat.revision == revision + 1);
      const json& derniere = etat.mutations.back();
      verifier(en_file.insert(derniere["op_uuid"].get<std::string>()).second);
      if (derniere["type"] == "upsert") {
        verifier(r["record"]["version_enregistrement"].is_number_unsigned());
        verifier(etat.applied_op_uuids.size() <= FENETRE_OP_UUIDS);
      }
    } else if (reponse.statut != 200) {
      verifier(etat.revision == revision);
    }
    revision = etat.revision;
    // The tables' served form, kept piece by piece, is always the stored tables written out.
    verifier(tables_en_json(etat) == json_compact(etat.tables));
    // Now and then the owner republishes (queued changes are replayed) or pulls.
    if (++tour % 3 == 0 && snapshot) {
      appliquer_snapshot(etat, *snapshot);
      revision = etat.revision;
    }
    if (tour % 5 == 0) {
      // A pull hands over the whole queue and keeps it until confirmed.
      const json tire = tirer_mutations(etat, T0);
      verifier(tire["mutations"].size() == en_file.size());
      verifier(tirer_mutations(etat, T0)["mutations"] == tire["mutations"]);
      confirmer_file(etat, tire["jusqu_a"].get<std::uint64_t>());
      for (const auto& m : tire["mutations"]) verifier(en_file.erase(m["op_uuid"].get<std::string>()) == 1);
      verifier(etat.mutations.empty());
    }
  }
  // The served snapshot always writes out and reads back.
  verifier(json::accept(route_snapshot(etat, jeton, outils).corps));
  // The queue not yet confirmed survives a restart through the state file and the log, once.
  static const std::filesystem::path dossier =
      std::filesystem::temp_directory_path() / ("kovali-fuzz-echange-" + std::to_string(::getpid()));
  const DossierLocal local = [] { return std::optional<std::filesystem::path>(dossier); };
  etat.fichiers_lus = true;
  ecrire_fichier_etat(etat, local);
  if (const auto log = chemin_file_mutations(etat, local)) {
    verifier(kovali::plateforme::ecrire_fichier_remplacant(*log, texte_file(etat)).ok());
  }
  WifiState relance;
  relance.identifiant_paquet = etat.identifiant_paquet;
  const json restauree = charger_fichier_etat(relance, local, T0);
  verifier(relance.mutations == etat.mutations);
  verifier(restauree.size() == etat.mutations.size());
  verifier(charger_fichier_etat(relance, local, T0).empty());
  return 0;
}
