/*
 * Supplies ready-made inputs for the team server tests: a JSON snapshot of the published state
 * with accounts and invitations, a fixed time T0 that the snapshot's expiry times are built
 * around, and a temporary folder the server can write into. compte builds each account, and
 * snapshot_de_base assembles them with invitations, tables and tombstones before a text round
 * trip. corps and statut_initial_attendu let tests compare answers. DossierTemporaire hands its
 * path to the server through dossier(), which the server calls back when it needs a place on disk.
 */
#pragma once
// Shared fixtures of the team server tests: a small published state and a controllable clock.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/wifi_runtime.hpp"
#include "platform/aleatoire.hpp"
#include "platform/systeme.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe::essai {

using nlohmann::json;

// 2026-11-28T09:15:02.123Z
inline constexpr std::int64_t T0 = 1795857302123;

// Each secret is derived from the login name, so "awa" carries "sel-awa", "pin-awa" and "mdp-awa";
// a test logs in by sending those same strings as hashes.
inline json compte(std::string id, std::string identifiant, std::string role, bool actif = true) {
  return {{"id", id},
          {"identifiant", identifiant},
          {"nom_complet", "Nom " + identifiant},
          {"role", role},
          {"actif", actif},
          {"sel_hex", "sel-" + identifiant},
          {"pin_hash_hex", "pin-" + identifiant},
          {"mot_de_passe_hash_hex", "mdp-" + identifiant},
          {"premier_acces", false}};
}

// Accounts of each role, one without a role, one inactive; invitations in every status.
inline json snapshot_de_base() {
  // The "role" key is erased rather than left empty, so this account has no role field at all.
  json sans_role = compte("c-sans", "sansrole", "");
  sans_role.erase("role");
  // An account whose password hash is empty and whose premier_acces flag is set.
  json sans_mdp = compte("c-nouveau", "nouveau", "operateur");
  sans_mdp["mot_de_passe_hash_hex"] = "";
  sans_mdp["premier_acces"] = true;
  // Invitations cover active, consumed, cancelled, reserved, expired one millisecond before T0,
  // pointing at an absent collaborator, and naming the inactive account "dora".
  const json snapshot = {{"app_nom", "KOVALI Moziba Pro"},
          {"app_version", "2.0.0"},
          {"identifiant_paquet", "com.kovali.moziba_pro"},
          {"structure", {{"nomOrganisme", "Tontine des Marchandes"}}},
          {"comptes",
           {compte("c-gest", "awa", "gestionnaire"), compte("c-op", "binta", "operateur"),
            compte("c-lect", "chantal", "lecteur"), sans_role, compte("c-inactif", "dora", "operateur", false),
            sans_mdp}},
          {"invitations",
           {{{"code", "111111"}, {"statut", "active"}, {"expire_le_ms", T0 + 900000}, {"collaborateur_id", "c-op"}},
            {{"code", "222222"}, {"statut", "consommee"}, {"expire_le_ms", T0 + 900000}, {"identifiant", "binta"}},
            {{"code", "333333"}, {"statut", "annulee"}, {"collaborateur_id", "c-op"}},
            {{"code", "444444"}, {"statut", "active"}, {"expire_le_ms", T0 - 1}, {"collaborateur_id", "c-op"}},
            {{"code", "555555"}, {"statut", "active"}, {"collaborateur_id", "c-absent"}},
            {{"code", "666666"}, {"statut", "active"}, {"identifiant", "dora"}},
            {{"code", "777777"}, {"statut", "reservee"}, {"identifiant", "nouveau"}}}},
          {"tables",
           {{"module1",
             {{{"id", "f1"}, {"montant", 5000}, {"version_enregistrement", 3}, {"cree_le", "2026-01-01T00:00:00.000Z"}}}},
            {"module2", json::array()}}},
          {"tombstones", json::array()}};
  // Through text, as the interface sends it: positive numbers become unsigned integers.
  return json::parse(snapshot.dump());
}

// nlohmann's parse throws on a body that is not JSON, so this fails the test on any non-JSON
// answer.
inline json corps(const ReponseLan& reponse) { return json::parse(reponse.corps); }

// The status before any start, as the host answers it; a Windows build also names its system.
inline std::string statut_initial_attendu() {
  // The two expected strings differ only by the "systeme" key.
  return plateforme::SYSTEME_WINDOWS
             ? R"({"actif":false,"ip":"127.0.0.1","port":47820,"revision":0,"sessions":[],"systeme":"windows","url_base":""})"
             : R"({"actif":false,"ip":"127.0.0.1","port":47820,"revision":0,"sessions":[],"url_base":""})";
}

// A folder removed at the end of the test.
struct DossierTemporaire {
  std::filesystem::path chemin;
  DossierTemporaire() {
    // The counter shared by every instance, joined with random hex, keeps names apart within one
    // process even if the random part repeats.
    static std::atomic<int> compteur{0};
    chemin = std::filesystem::temp_directory_path() /
             ("kovali-equipe-" + plateforme::hex_aleatoire(4) + "-" + std::to_string(compteur++));
    // Clears anything left at that path before creating it empty.
    std::filesystem::remove_all(chemin);
    std::filesystem::create_directories(chemin);
  }
  ~DossierTemporaire() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code e;
    std::filesystem::remove_all(chemin, e);
  }
  DossierLocal dossier() const {
    // The callback holds its own copy of the path, so it still returns that path after this object
    // is gone, though the folder is then removed.
    return [c = chemin] { return std::optional<std::filesystem::path>(c); };
  }
};

}  // namespace kovali::equipe::essai
