#pragma once
// Collaborator sessions and sign-in. Every function here expects the state lock to be held.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/wifi_runtime.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

inline constexpr std::uint64_t DUREE_SESSION_MS = 86'400'000;
inline constexpr std::uint64_t INACTIVITE_MAX_MS = 300'000;
inline constexpr std::size_t LONGUEUR_LIBELLE_APPAREIL = 80;
inline constexpr std::string_view LIBELLE_APPAREIL_DEFAUT = "Appareil collaborateur";

// What a handler needs besides the state: the time and where the state file lives.
struct Outils {
  std::int64_t maintenant_ms = 0;
  DossierLocal dossier_local;
};

// What a handler changed that must be on disk before its answer goes out. The handler runs under
// the state lock and writes nothing; its caller writes once the lock is released.
struct Changement {
  bool fichier_etat = false;     // sessions, applied identifiers or the revision moved
  std::uint64_t file_jusqu_a = 0;  // the queue log must hold every change up to this number (0: none)
};

struct Traitement {
  Traitement(ReponseLan reponse_, Changement changement_ = {})
      : reponse(std::move(reponse_)), changement(changement_) {}
  ReponseLan reponse;
  Changement changement;
};

// For callers without a server (tests, tools): the state file is written now; a queued change's
// line waits for the next writer of the log.
ReponseLan appliquer_maintenant(const WifiState& etat, Traitement traitement, const Outils& outils);

// Session token: 32 bytes from the OS random source as 64 lower-case hex digits.
std::string nouveau_jeton();
inline constexpr std::size_t LONGUEUR_JETON = 64;
// Only the form a token is made in can name a session: 64 lower-case hex digits.
bool jeton_bien_forme(std::string_view jeton);
// The 401 for a token that cannot name a session, decided without the state lock (a 64 KB
// guess costs no comparison against every session); nothing when it may name one.
std::optional<ReponseLan> refus_avant_verrou(std::string_view jeton);
// Sessions that can no longer be used (revoked, past 24 hours, idle) leave the state.
void elaguer_sessions(WifiState& etat, std::uint64_t maintenant);

bool session_active(const json& session, std::uint64_t maintenant);
json sessions_actives(const WifiState& etat, std::uint64_t maintenant);
// Only the boolean true of `actif` counts.
bool compte_actif(const json& compte);
// The account without its salt and hashes, as shown to a phone.
json compte_public(json compte);

struct SessionVerifiee {
  json compte;
  std::size_t position;
};
// The six-step check of a bearer token; a refusal is the 401 answer to send.
std::variant<SessionVerifiee, ReponseLan> verifier_session(WifiState& etat, std::string_view jeton,
                                                           std::uint64_t maintenant);

// Marks every session carrying this token as revoked; true when one matched.
bool revoquer_jeton(WifiState& etat, std::string_view jeton);
// Sessions of accounts that are gone or inactive are ended.
void revoquer_sessions_orphelines(WifiState& etat);

ReponseLan route_salt(WifiState& etat, std::string_view query);
// The body as received, or already parsed (a non-object counts as an empty object).
ReponseLan route_login(WifiState& etat, std::string_view corps, const Outils& outils);
Traitement traiter_login(WifiState& etat, const json& corps, const Outils& outils);
ReponseLan route_logout(WifiState& etat, std::string_view jeton, const Outils& outils);
Traitement traiter_logout(WifiState& etat, std::string_view jeton);
ReponseLan route_rejoindre(WifiState& etat, std::string_view corps, const Outils& outils);
Traitement traiter_rejoindre(WifiState& etat, const json& corps, const Outils& outils);

}  // namespace kovali::equipe
