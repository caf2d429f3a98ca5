// Collaborator sign-in, joining with an invitation and the session check, with a fake clock.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "equipe_fixtures.hpp"
#include "team_server/echange.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "platform/comparaison.hpp"
#include "team_server/sessions.hpp"

namespace kovali::equipe {
namespace {

using namespace essai;

// Tests the routes and session checks directly on a WifiState, with no network. SetUp applies the
// base snapshot and marks the files as read, so routes are allowed to write the state file into
// the temporary folder.
class EquipeSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    appliquer_snapshot(etat, snapshot_de_base());
    etat.fichiers_lus = true;  // as after the server's start: the state file may be written
  }

  // Bundles a fixed clock value with the temporary folder for routes that need the time or the
  // disk.
  Outils a(std::int64_t t) const { return {t, dossier.dossier()}; }

  ReponseLan login(const json& corps_envoye, std::int64_t t = T0) {
    return route_login(etat, corps_envoye.dump(), a(t));
  }
  std::string jeton_de(const std::string& identifiant, std::int64_t t = T0) {
    const auto reponse = login({{"identifiant", identifiant}, {"pin_hash_hex", "pin-" + identifiant},
                                {"mot_de_passe_hash_hex", "mdp-" + identifiant}},
                               t);
    EXPECT_EQ(reponse.statut, 200) << reponse.corps;
    // An empty string comes back when the answer has no token.
    return corps(reponse).value("token", "");
  }
  // Status and message of the check, or 200 on success.
  std::pair<int, std::string> verifier(const std::string& jeton, std::int64_t t) {
    // The time is cast to unsigned for verifier_session. A refusal comes back as the ReponseLan
    // held in the variant.
    auto issue = verifier_session(etat, jeton, static_cast<std::uint64_t>(t));
    if (auto* refusee = std::get_if<ReponseLan>(&issue)) return {refusee->statut, corps(*refusee)["erreur"]};
    return {200, ""};
  }

  DossierTemporaire dossier;
  WifiState etat;
};

TEST_F(EquipeSessions, SelParIdentifiant) {
  struct Cas {
    std::string query;
    int statut;
    std::string erreur;
  };
  // Covers no query, an unknown id, an inactive account (403), a valid id, several pieces and a
  // key with no value.
  const std::vector<Cas> cas = {
      {"", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
      {"identifiant=inconnu", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
      {"identifiant=dora", 403, "Ce compte a été révoqué par le Propriétaire."},
      {"identifiant=awa", 200, ""},
      {"x=1&identifiant=+awa%20&identifiant=binta", 200, ""},  // first piece, decoded and trimmed
      {"identifiant", 404, "Identifiant collaborateur introuvable sur l'appareil maître."},
  };
  for (const auto& c : cas) {
    const auto reponse = route_salt(etat, c.query);
    EXPECT_EQ(reponse.statut, c.statut) << c.query;
    if (c.statut != 200) {
      EXPECT_EQ(corps(reponse)["erreur"], c.erreur) << c.query;
    }
  }
  // An existing account reports a password and no first access.
  EXPECT_EQ(route_salt(etat, "identifiant=awa").corps,
            R"({"a_mot_de_passe":true,"ok":true,"premier_acces":false,"sel_hex":"sel-awa"})");
  // An unknown identifiant gets a first-access answer with no password, not a 404.
  EXPECT_EQ(route_salt(etat, "identifiant=nouveau").corps,
            R"({"a_mot_de_passe":false,"ok":true,"premier_acces":true,"sel_hex":"sel-nouveau"})");
}

TEST_F(EquipeSessions, ConnexionRefuseeDansLOrdreDesControles) {
  struct Cas {
    std::string nom;
    json corps_envoye;
    int statut;
    std::string erreur;
  };
  // Each case passes one more check than the one before it. dora with a wrong PIN gets 403, so the
  // active-account check comes before the PIN. PIN comparison is exact: case, prefix and type all
  // matter. A missing password counts as wrong. On first access, a new PIN without a new password
  // is a 400.
  const std::vector<Cas> cas = {
      {"corps non JSON", "pas du json", 401, "Identifiant introuvable sur l'appareil maître."},
      {"inconnu", {{"identifiant", "zoe"}, {"pin_hash_hex", "x"}}, 401, "Identifiant introuvable sur l'appareil maître."},
      {"inactif avant le PIN", {{"identifiant", "dora"}, {"pin_hash_hex", "faux"}}, 403,
       "Ce compte collaborateur a été révoqué par le Propriétaire."},
      {"PIN vide", {{"identifiant", "awa"}, {"pin_hash_hex", ""}, {"mot_de_passe_hash_hex", "mdp-awa"}}, 401,
       "Code PIN incorrect."},
      {"PIN en majuscules", {{"identifiant", "awa"}, {"pin_hash_hex", "PIN-AWA"}, {"mot_de_passe_hash_hex", "mdp-awa"}},
       401, "Code PIN incorrect."},
      {"PIN prefixe", {{"identifiant", "awa"}, {"pin_hash_hex", "pin-aw"}}, 401, "Code PIN incorrect."},
      {"PIN non texte", {{"identifiant", "awa"}, {"pin_hash_hex", 12}}, 401, "Code PIN incorrect."},
      {"mot de passe faux", {{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}, {"mot_de_passe_hash_hex", "x"}}, 401,
       "Mot de passe incorrect."},
      {"mot de passe absent", {{"identifiant", "awa"}, {"pin_hash_hex", "pin-awa"}}, 401, "Mot de passe incorrect."},
      {"premier acces incomplet",
       {{"identifiant", "nouveau"}, {"pin_hash_hex", "pin-nouveau"}, {"nouveau_sel_hex", "s2"},
        {"nouveau_pin_hash_hex", "p2"}},
       400,
       "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre nouveau PIN "
       "à 6 chiffres."},
  };
  const json comptes_avant = etat.comptes;
  for (const auto& c : cas) {
    // A string case is sent raw, so the body is not valid JSON.
    const auto reponse = route_login(etat, c.corps_envoye.is_string() ? c.corps_envoye.get<std::string>()
                                                                     : c.corps_envoye.dump(),
                                     a(T0));
    EXPECT_EQ(reponse.statut, c.statut) << c.nom;
    EXPECT_EQ(corps(reponse)["erreur"], c.erreur) << c.nom;
    EXPECT_EQ(corps(reponse)["ok"], false) << c.nom;
  }
  // Failed sign-ins change no account, open no session and leave comptes_maj at 0.
  EXPECT_EQ(etat.comptes, comptes_avant);
  EXPECT_TRUE(etat.sessions.empty());
  EXPECT_EQ(etat.comptes_maj, 0U);
}

TEST_F(EquipeSessions, ConnexionOuvreUneSession) {
  std::string libelle;
  // 100 two-byte "é" characters make 200 bytes; keeping 80 characters keeps 160 bytes.
  for (int i = 0; i < 100; ++i) libelle += "é";
  // Spaces around the identifiant are trimmed before lookup.
  const auto ok = login({{"identifiant", "  binta "},
                         {"pin_hash_hex", "pin-binta"},
                         {"mot_de_passe_hash_hex", "mdp-binta"},
                         {"device_label", libelle}},
                        T0);
  ASSERT_EQ(ok.statut, 200) << ok.corps;
  const json r = corps(ok);
  // The token is 64 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(r["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
  // The hashes and salt are removed from the account returned to the phone.
  EXPECT_FALSE(r["compte"].contains("sel_hex"));
  EXPECT_FALSE(r["compte"].contains("pin_hash_hex"));
  EXPECT_FALSE(r["compte"].contains("mot_de_passe_hash_hex"));
  EXPECT_EQ(r["compte"]["identifiant"], "binta");
  EXPECT_EQ(r["structure"]["nomOrganisme"], "Tontine des Marchandes");
  EXPECT_EQ(r["revision"], etat.revision);
  ASSERT_EQ(etat.sessions.size(), 1U);
  const json& s = etat.sessions[0];
  EXPECT_EQ(s["device_label"], libelle.substr(0, 160)) << "80 characters, not bytes";
  EXPECT_EQ(s["compte_id"], "c-op");
  EXPECT_EQ(s["role"], "operateur");
  EXPECT_EQ(s["cree_le_ms"], T0);
  EXPECT_EQ(s["derniere_activite_ms"], T0);
  // 86 400 000 ms is 24 hours after sign-in.
  EXPECT_EQ(s["expire_le_ms"], T0 + 86400000);
  EXPECT_EQ(s["revoquee"], false);
  // Written to the state file at once.
  const auto chemin = chemin_fichier_etat(etat, dossier.dossier());
  ASSERT_TRUE(chemin && std::filesystem::exists(*chemin));

  // Missing label: the default; a role-less account gets "operateur" in its session.
  jeton_de("sansrole");
  EXPECT_EQ(etat.sessions[1]["device_label"], "Appareil collaborateur");
  EXPECT_EQ(etat.sessions[1]["role"], "operateur");
  EXPECT_NE(etat.sessions[0]["token"], etat.sessions[1]["token"]);
}

TEST_F(EquipeSessions, PremierAccesChangeLesSecretsEtLeSignale) {
  // The invitation code is trimmed before it is matched.
  const auto reponse = login({{"identifiant", "nouveau"},
                              {"pin_hash_hex", "pin-nouveau"},
                              {"code_invite", " 777777 "},
                              {"nouveau_sel_hex", "s2"},
                              {"nouveau_pin_hash_hex", "p2"},
                              {"nouveau_mdp_hash_hex", "m2"}});
  ASSERT_EQ(reponse.statut, 200) << reponse.corps;
  EXPECT_EQ(corps(reponse)["compte"]["premier_acces"], false);
  // Account 5 and invitation 6 are where the fixture places nouveau and code 777777.
  const json& c = etat.comptes[5];
  EXPECT_EQ(c["sel_hex"], "s2");
  EXPECT_EQ(c["pin_hash_hex"], "p2");
  EXPECT_EQ(c["mot_de_passe_hash_hex"], "m2");
  EXPECT_TRUE(etat.comptes_maj);
  EXPECT_EQ(etat.invitations[6]["statut"], "consommee");
  EXPECT_TRUE(etat.invitations_maj);

  // A snapshot published before the pull does not undo the change; the pull hands it over.
  appliquer_snapshot(etat, snapshot_de_base());
  EXPECT_EQ(etat.comptes[5]["pin_hash_hex"], "p2");
  const json tire = tirer_mutations(etat, T0);
  EXPECT_EQ(tire["comptes_maj"][5]["pin_hash_hex"], "p2");
  EXPECT_EQ(tire["invitations_maj"][6]["statut"], "consommee");
  // Each pull hands over the same updates until they are confirmed.
  EXPECT_EQ(tirer_mutations(etat, T0)["comptes_maj"], tire["comptes_maj"]) << "handed over until confirmed";
  appliquer_snapshot(etat, snapshot_de_base());
  EXPECT_EQ(etat.comptes[5]["pin_hash_hex"], "p2");
  // Confirming up to jusqu_a clears the pending account and invitation updates.
  confirmer_file(etat, tire["jusqu_a"].get<std::uint64_t>());
  EXPECT_TRUE(tirer_mutations(etat, T0)["comptes_maj"].is_null());
  // Now the next snapshot replaces the accounts again.
  appliquer_snapshot(etat, snapshot_de_base());
  // With nothing pending, the snapshot's fixture PIN hash wins again.
  EXPECT_EQ(etat.comptes[5]["pin_hash_hex"], "pin-nouveau");
}

TEST_F(EquipeSessions, ControleDeSessionDansLOrdre) {
  const std::string jeton = jeton_de("binta");
  // Refusals cover an empty token, an unknown 64-digit token and a real token cut to 63
  // characters, which must not match by prefix.
  EXPECT_EQ(verifier("", T0), std::make_pair(401, std::string("Jeton de session manquant.")));
  EXPECT_EQ(verifier(std::string(64, 'f'), T0), std::make_pair(401, std::string("Session inconnue ou expirée.")));
  EXPECT_EQ(verifier(jeton.substr(0, 63), T0).second, "Session inconnue ou expirée.");

  // Used every 4 minutes: valid until 24 hours after sign-in, then refused and ended.
  std::int64_t t = T0;
  // Checks every 240 000 ms (4 minutes) stay under the 5-minute idle limit. k runs from 0 to 359,
  // so 360 checks are made, the last at T0 + 86 160 000.
  for (; t + 240000 <= T0 + 86400000; t += 240000) ASSERT_EQ(verifier(jeton, t).first, 200) << (t - T0);
  // This check comes 240 000 ms after the previous one, so it is still within the idle limit.
  EXPECT_EQ(verifier(jeton, T0 + 86400000).first, 200) << "the last millisecond still counts";
  EXPECT_EQ(verifier(jeton, T0 + 86400001).second, "Session expirée (durée maximale de 24 heures atteinte).");
  // Expiry also ended the session, so the next check reports a revocation.
  EXPECT_EQ(verifier(jeton, T0 + 86400001).second, "Session révoquée par le Propriétaire.");
}

// A sign-in leaves only live sessions behind it: revoked, idle and 24-hour-old ones go.
TEST_F(EquipeSessions, ConnexionElagueLesSessionsMortes) {
  const std::string revoquee = jeton_de("awa");
  ASSERT_TRUE(revoquer_jeton(etat, revoquee));
  const std::string inactive = jeton_de("binta");
  const std::string vivante = jeton_de("binta", T0 + 200'000);
  // At T0 + 400 000 the sign-in prunes sessions: inactive has been idle 400 000 ms, over the 300
  // 000 limit, while vivante has been idle only 200 000 ms.
  const std::string nouvelle = jeton_de("awa", T0 + 400'000);  // 400 s after `inactive`'s last use
  std::set<std::string> restantes;
  for (const auto& session : etat.sessions) restantes.insert(session["token"].get<std::string>());
  EXPECT_EQ(restantes, (std::set<std::string>{vivante, nouvelle}));
  EXPECT_EQ(verifier(vivante, T0 + 400'000).first, 200);
}

TEST_F(EquipeSessions, InactiviteDeCinqMinutes) {
  const std::string jeton = jeton_de("binta");
  // Exactly 300 000 ms of idleness is still accepted, and the success moves the activity time
  // forward.
  EXPECT_EQ(verifier(jeton, T0 + 300000).first, 200);
  EXPECT_EQ(etat.sessions[0]["derniere_activite_ms"], T0 + 300000);
  // 600 001 − 300 000 = 300 001 ms since the last use, one over the limit.
  EXPECT_EQ(verifier(jeton, T0 + 600001).second, "Session expirée après 5 minutes d'inactivité.");
  EXPECT_EQ(verifier(jeton, T0 + 600002).second, "Session révoquée par le Propriétaire.");
  // Once expired, the session is no longer listed as active.
  EXPECT_TRUE(sessions_actives(etat, T0 + 600002).empty());
  // An activity time in the future counts as no inactivity.
  const std::string autre = jeton_de("awa", T0 + 700000);
  EXPECT_EQ(verifier(autre, T0 + 10).first, 200);
}

TEST_F(EquipeSessions, CompteDisparuOuDesactive) {
  const std::string jeton_op = jeton_de("binta");
  const std::string jeton_gest = jeton_de("awa");
  // Removed from under the session without a snapshot (the snapshot would revoke it first).
  etat.comptes.erase(etat.comptes.begin() + 1);
  EXPECT_EQ(verifier(jeton_op, T0).second, "Compte collaborateur introuvable.");
  // A missing account is refused without ending the session, so the message repeats.
  EXPECT_EQ(verifier(jeton_op, T0).second, "Compte collaborateur introuvable.") << "not revoked by this step";
  // A string "true" is not the boolean true, so the account counts as inactive and the session is
  // ended.
  etat.comptes[0]["actif"] = "true";  // only the boolean counts
  EXPECT_EQ(verifier(jeton_gest, T0).second, "Ce compte a été révoqué par le Propriétaire.");
  EXPECT_EQ(verifier(jeton_gest, T0).second, "Session révoquée par le Propriétaire.");
}

TEST_F(EquipeSessions, SnapshotRevoqueLesSessionsDesComptesRetires) {
  const std::string jeton_op = jeton_de("binta");
  const std::string jeton_gest = jeton_de("awa");
  json snapshot = snapshot_de_base();
  // Deactivating account 1 (binta) revokes only sessions[0], which belongs to binta.
  snapshot["comptes"][1]["actif"] = false;
  appliquer_snapshot(etat, snapshot);
  EXPECT_EQ(etat.sessions[0]["revoquee"], true);
  EXPECT_EQ(etat.sessions[1]["revoquee"], false);
  snapshot["comptes"].erase(0);
  // Account 0 (awa) is removed and binta, now at index 0, is reactivated: awa's session is
  // revoked, and binta's stays revoked.
  snapshot["comptes"][0]["actif"] = true;
  appliquer_snapshot(etat, snapshot);
  EXPECT_EQ(etat.sessions[1]["revoquee"], true);
  EXPECT_EQ(etat.sessions[0]["revoquee"], true) << "an ended session is never made active again";
}

TEST_F(EquipeSessions, DeconnexionEtRevocation) {
  const std::string jeton = jeton_de("binta");
  const auto chemin = *chemin_fichier_etat(etat, dossier.dossier());
  // The state file is removed so that any later write can be detected.
  std::filesystem::remove(chemin);
  const auto inconnu = route_logout(etat, "inconnu", a(T0));
  EXPECT_EQ(inconnu.statut, 200);
  // An unknown or empty token still gets a plain ok.
  EXPECT_EQ(inconnu.corps, R"({"ok":true})");
  EXPECT_EQ(route_logout(etat, "", a(T0)).corps, R"({"ok":true})");
  EXPECT_FALSE(std::filesystem::exists(chemin)) << "a logout without a valid token writes nothing";
  EXPECT_EQ(etat.sessions[0]["revoquee"], false);
  route_logout(etat, jeton, a(T0));
  EXPECT_TRUE(std::filesystem::exists(chemin)) << "a real logout is saved";
  EXPECT_EQ(etat.sessions[0]["revoquee"], true);
  EXPECT_EQ(verifier(jeton, T0).second, "Session révoquée par le Propriétaire.");

  const std::string autre = jeton_de("awa");
  // Revocation needs an exact token: empty or extended tokens revoke nothing.
  EXPECT_FALSE(revoquer_jeton(etat, ""));
  EXPECT_FALSE(revoquer_jeton(etat, autre + "0"));
  EXPECT_TRUE(revoquer_jeton(etat, autre));
  EXPECT_TRUE(sessions_actives(etat, T0).empty());
}

TEST_F(EquipeSessions, RejoindreAvecUnCode) {
  struct Cas {
    std::string code;
    int statut;
    std::string erreur;
  };
  // Used (222222), cancelled (333333), expired (444444), orphaned (555555) and inactive-account
  // (666666) invitations are each refused with their own status and message.
  const std::vector<Cas> cas = {
      {"", 404, "Code d'invitation introuvable sur l'appareil maître."},
      {"999999", 404, "Code d'invitation introuvable sur l'appareil maître."},
      {"222222", 400, "Cette invitation a déjà été utilisée."},
      {"333333", 400, "Cette invitation a été annulée."},
      {"444444", 400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire."},
      {"555555", 404, "Compte collaborateur associé introuvable."},
      {"666666", 403, "Ce compte collaborateur a été révoqué."},
  };
  for (const auto& c : cas) {
    const auto reponse = route_rejoindre(etat, json{{"code", c.code}}.dump(), a(T0));
    EXPECT_EQ(reponse.statut, c.statut) << c.code;
    EXPECT_EQ(corps(reponse)["erreur"], c.erreur) << c.code;
  }
  // The expired invitation's status is written back as "expiree".
  EXPECT_EQ(etat.invitations[3]["statut"], "expiree");
  // A non-JSON body is treated like a missing code.
  EXPECT_EQ(route_rejoindre(etat, "non json", a(T0)).statut, 404);

  // Twice before signing in: both succeed; after a sign-in with the code, refused.
  for (int i = 0; i < 2; ++i) {
    // T0 + 900 000 is exactly 15 minutes after T0, the fixture's expiry, and the invitation is
    // still accepted. The code is trimmed.
    const auto reponse = route_rejoindre(etat, R"({"code":" 111111 ","device_label":"Tel"})", a(T0 + 900000));
    ASSERT_EQ(reponse.statut, 200) << reponse.corps;
    EXPECT_EQ(reponse.corps,
              R"({"a_mot_de_passe":true,"identifiant":"binta","nom_complet":"Nom binta","ok":true,)"
              R"("premier_acces":false,"role":"operateur","sel_hex":"sel-binta"})");
  }
  // Joining reserves the invitation and marks invitations for the next pull.
  EXPECT_EQ(etat.invitations[0]["statut"], "reservee");
  EXPECT_TRUE(etat.invitations_maj);
  // Signing in with code_invite consumes the invitation, so the next join with it is refused as
  // used.
  ASSERT_EQ(login({{"identifiant", "binta"}, {"pin_hash_hex", "pin-binta"}, {"mot_de_passe_hash_hex", "mdp-binta"},
                   {"code_invite", "111111"}})
                .statut,
            200);
  EXPECT_EQ(corps(route_rejoindre(etat, R"({"code":"111111"})", a(T0)))["erreur"],
            "Cette invitation a déjà été utilisée.");
  // A reserved invitation can be tried again.
  EXPECT_EQ(route_rejoindre(etat, R"({"code":"777777"})", a(T0)).statut, 200);
}

TEST_F(EquipeSessions, InvitationSansExpirationNExpireJamais) {
  // None of the four has a positive numeric expiry: it is absent, a string, zero or negative. All
  // four join at a time far beyond T0, even the one already stored as "expiree".
  etat.invitations = json::parse(R"([{"code":"1","statut":"expiree","identifiant":"binta"},
    {"code":"2","statut":"active","identifiant":"binta","expire_le_ms":"5"},
    {"code":"3","statut":"active","identifiant":"binta","expire_le_ms":0},
    {"code":"4","statut":"active","identifiant":"binta","expire_le_ms":-5}])");
  for (const char* code : {"1", "2", "3", "4"}) {
    EXPECT_EQ(route_rejoindre(etat, json{{"code", code}}.dump(), a(INT64_MAX / 2)).statut, 200) << code;
  }
}

TEST(EquipeSecrets, ComparaisonSurToutesLesLongueurs) {
  // The cases include a length mismatch both ways, two empty strings, a case difference and an
  // embedded NUL, so the comparison must use the full lengths rather than stop at a NUL.
  const std::vector<std::tuple<std::string, std::string, bool>> cas = {
      {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false}, {"ab", "abc", false},
      {"", "", true},       {"abc", "ABC", false}, {std::string("a\0b", 3), std::string("a\0c", 3), false},
  };
  for (const auto& [a, b, egal] : cas) EXPECT_EQ(kovali::plateforme::egal_temps_constant(a, b), egal) << a << " / " << b;
}

// 200 generated tokens must all be 64 lowercase hex digits, and no two may be equal.
TEST(EquipeSecrets, JetonsAleatoiresDeSoixanteQuatreChiffres) {
  std::set<std::string> vus;
  for (int i = 0; i < 200; ++i) {
    const std::string jeton = nouveau_jeton();
    ASSERT_TRUE(std::regex_match(jeton, std::regex("[0-9a-f]{64}"))) << jeton;
    vus.insert(jeton);
  }
  EXPECT_EQ(vus.size(), 200U);
}

}  // namespace
}  // namespace kovali::equipe
