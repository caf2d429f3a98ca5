// The team server's files as each earlier version wrote them (fixtures/etat-equipe/<commit>,
// made by scripts/fixtures/fabriquer-etat-equipe with that commit's own server) are read back by
// today's start-up: the phone's session, the applied changes and every queued change survive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "equipe_fixtures.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"

namespace kovali::equipe {
namespace {

namespace fs = std::filesystem;
using essai::DossierTemporaire;

// The fixtures were written at 2025-12-14 08:13:20 UTC; their session lasts a day.
constexpr std::int64_t ECRIT_LE_MS = 1'765'700'000'000;
constexpr std::string_view OP_AJOUT = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";
constexpr std::string_view OP_SUPPRESSION = "1a2b3c4d-5e6f-4a0b-9c1d-2e3f4a5b6c7d";

struct Version {
  const char* commit;
  // The version kept the changes it had accepted (inside the state file, later in a log of their own).
  bool garde_les_modifications;
};

class FixturesEtatEquipe : public ::testing::TestWithParam<Version> {
 protected:
  DossierTemporaire dossier;
  fs::path dossier_paquet() const { return dossier.chemin / "KOVALI" / "com.kovali.moziba.pro"; }

  WifiState charger(std::int64_t maintenant_ms, json* restaurees) {
    fs::create_directories(dossier_paquet());
    for (const auto& f : fs::directory_iterator(fs::path(KOVALI_FIXTURES) / "etat-equipe" / GetParam().commit)) {
      fs::copy_file(f.path(), dossier_paquet() / f.path().filename());
    }
    WifiState etat;
    etat.identifiant_paquet = "com.kovali.moziba.pro";
    *restaurees = charger_fichier_etat(etat, dossier.dossier(), maintenant_ms);
    return etat;
  }
};

TEST_P(FixturesEtatEquipe, StartUpKeepsTheSessionTheAppliedChangesAndTheQueue) {
  json restaurees;
  const WifiState etat = charger(ECRIT_LE_MS + 3'600'000, &restaurees);

  EXPECT_TRUE(etat.mis_de_cote.empty()) << etat.mis_de_cote.front();
  ASSERT_EQ(etat.sessions.size(), 1u);
  EXPECT_EQ(etat.sessions[0]["identifiant"], "grace");
  EXPECT_EQ(etat.sessions[0]["device_label"], "Téléphone de Grâce");
  EXPECT_EQ(etat.sessions[0]["token"].get<std::string>().size(), 64u);

  if (!GetParam().garde_les_modifications) {
    // That version handed changes over in memory only; it kept which ones it had applied.
    EXPECT_TRUE(restaurees.empty());
    EXPECT_EQ(etat.applied_op_uuids, (std::vector<std::string>{std::string(OP_AJOUT), std::string(OP_SUPPRESSION)}));
    EXPECT_EQ(etat.revision, 3u);
    return;
  }
  // Both changes come back to the owner, in order, with their content, and are known as applied.
  ASSERT_EQ(restaurees.size(), 2u);
  EXPECT_EQ(restaurees[0]["type"], "upsert");
  EXPECT_EQ(restaurees[0]["op_uuid"], OP_AJOUT);
  EXPECT_EQ(restaurees[0]["record"]["montant_verse"], 7500);
  EXPECT_EQ(restaurees[0]["record"]["observations"], "Versé au marché « Mokolo »");
  EXPECT_EQ(restaurees[1]["type"], "delete");
  EXPECT_EQ(restaurees[1]["id"], "c-3");
  EXPECT_NE(sequence_en_file(etat, OP_AJOUT), 0u);
  EXPECT_NE(sequence_en_file(etat, OP_SUPPRESSION), 0u);
  // And they are in today's log on disk, so a second start still has them.
  json encore;
  WifiState relu;
  relu.identifiant_paquet = etat.identifiant_paquet;
  encore = charger_fichier_etat(relu, dossier.dossier(), ECRIT_LE_MS + 3'600'000);
  EXPECT_EQ(encore.size(), 2u);
}

TEST_P(FixturesEtatEquipe, AnExpiredSessionIsDroppedAndNothingElse) {
  json restaurees;
  const WifiState etat = charger(ECRIT_LE_MS + 2 * 86'400'000, &restaurees);
  EXPECT_TRUE(etat.mis_de_cote.empty());
  EXPECT_TRUE(etat.sessions.empty());
  EXPECT_EQ(restaurees.size(), GetParam().garde_les_modifications ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(ChaqueVersion, FixturesEtatEquipe,
                         ::testing::Values(Version{"dd2303f", false}, Version{"dfc05f3", true}, Version{"a004c6e", true}),
                         [](const auto& info) { return std::string("ecrit_par_") + info.param.commit; });

}  // namespace
}  // namespace kovali::equipe
