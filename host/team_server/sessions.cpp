#include "team_server/sessions.hpp"

#include <algorithm>

#include "app/texte.hpp"
#include "platform/aleatoire.hpp"
#include "platform/comparaison.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/requete_lan.hpp"

namespace kovali::equipe {

using plateforme::egal_temps_constant;

namespace {

constexpr std::string_view MSG_SALT_REVOQUE = "Ce compte a été révoqué par le Propriétaire.";
constexpr std::string_view MSG_SALT_INTROUVABLE = "Identifiant collaborateur introuvable sur l'appareil maître.";
constexpr std::string_view MSG_LOGIN_INTROUVABLE = "Identifiant introuvable sur l'appareil maître.";
constexpr std::string_view MSG_LOGIN_REVOQUE = "Ce compte collaborateur a été révoqué par le Propriétaire.";
constexpr std::string_view MSG_PIN = "Code PIN incorrect.";
constexpr std::string_view MSG_MOT_DE_PASSE = "Mot de passe incorrect.";
constexpr std::string_view MSG_PREMIER_ACCES =
    "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre nouveau PIN "
    "à 6 chiffres.";
constexpr std::string_view MSG_INVITATION_INTROUVABLE = "Code d'invitation introuvable sur l'appareil maître.";
constexpr std::string_view MSG_INVITATION_UTILISEE = "Cette invitation a déjà été utilisée.";
constexpr std::string_view MSG_INVITATION_ANNULEE = "Cette invitation a été annulée.";
constexpr std::string_view MSG_INVITATION_EXPIREE =
    "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.";
constexpr std::string_view MSG_COMPTE_INVITATION_INTROUVABLE = "Compte collaborateur associé introuvable.";
constexpr std::string_view MSG_COMPTE_INVITATION_REVOQUE = "Ce compte collaborateur a été révoqué.";
constexpr std::string_view MSG_JETON_MANQUANT = "Jeton de session manquant.";
constexpr std::string_view MSG_SESSION_INCONNUE = "Session inconnue ou expirée.";
constexpr std::string_view MSG_SESSION_REVOQUEE = "Session révoquée par le Propriétaire.";
constexpr std::string_view MSG_SESSION_24H = "Session expirée (durée maximale de 24 heures atteinte).";
constexpr std::string_view MSG_SESSION_INACTIVE = "Session expirée après 5 minutes d'inactivité.";
constexpr std::string_view MSG_SESSION_COMPTE_INTROUVABLE = "Compte collaborateur introuvable.";
constexpr std::string_view MSG_SESSION_COMPTE_REVOQUE = "Ce compte a été révoqué par le Propriétaire.";

constexpr std::string_view ROLE_DEFAUT_SESSION = "operateur";

// Time since the last activity: 0 when in the future, `maintenant` itself when unknown.
std::uint64_t inactivite(const json& session, std::uint64_t maintenant) {
  const auto derniere = entier_non_signe(session, "derniere_activite_ms");
  if (!derniere) return maintenant;
  return *derniere > maintenant ? 0 : maintenant - *derniere;
}

// True when `cle` holds text equal to `valeur` (a missing or non-text value equals nothing).
bool texte_egal(const json& objet, std::string_view cle, std::string_view valeur) {
  if (!objet.is_object()) return false;
  const auto it = objet.find(cle);
  return it != objet.end() && it->is_string() && it->get_ref<const std::string&>() == valeur;
}

json* premier_compte_par(WifiState& etat, std::string_view cle, std::string_view valeur) {
  for (auto& compte : etat.comptes) {
    if (texte_egal(compte, cle, valeur)) return &compte;
  }
  return nullptr;
}

std::string role_ou(const json& compte, std::string_view repli) {
  const auto it = compte.find("role");
  return it != compte.end() && it->is_string() ? it->get<std::string>() : std::string(repli);
}

// A sent hash against the stored one, in constant time. What a phone sends beyond the stored
// length cannot match and is not read: a 4 MB "hash" costs the lock no more than a real one.
bool hachage_egal(std::string_view envoye, std::string_view stocke) {
  return egal_temps_constant(envoye.substr(0, stocke.size() + 1), stocke);
}

bool a_mot_de_passe(const json& compte) { return texte_non_vide(compte, "mot_de_passe_hash_hex"); }

std::string valeur_de_requete(std::string_view query, std::string_view cle) {
  while (true) {
    const std::size_t fin = query.find('&');
    const std::string_view morceau = query.substr(0, fin);
    const std::size_t egal = morceau.find('=');
    if (morceau.substr(0, egal) == cle) {
      const std::string_view brut = egal == std::string_view::npos ? std::string_view{} : morceau.substr(egal + 1);
      return std::string(rogner(decoder_pourcent(brut, Plus::espace)));
    }
    if (fin == std::string_view::npos) return {};
    query.remove_prefix(fin + 1);
  }
}

}  // namespace

ReponseLan appliquer_maintenant(const WifiState& etat, Traitement traitement, const Outils& outils) {
  if (traitement.changement.fichier_etat) ecrire_fichier_etat(etat, outils.dossier_local);
  return std::move(traitement.reponse);
}

std::string nouveau_jeton() { return plateforme::hex_aleatoire(32); }

bool jeton_bien_forme(std::string_view jeton) {
  if (jeton.size() != LONGUEUR_JETON) return false;
  return std::all_of(jeton.begin(), jeton.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<ReponseLan> refus_avant_verrou(std::string_view jeton) {
  if (jeton.empty()) return refus(401, MSG_JETON_MANQUANT);
  if (!jeton_bien_forme(jeton)) return refus(401, MSG_SESSION_INCONNUE);
  return std::nullopt;
}

void elaguer_sessions(WifiState& etat, std::uint64_t maintenant) {
  if (!etat.sessions.is_array()) return;
  json gardees = json::array();
  for (auto& session : etat.sessions) {
    if (session_active(session, maintenant)) gardees.push_back(std::move(session));
  }
  etat.sessions = std::move(gardees);
}

bool compte_actif(const json& compte) { return est_vrai(compte, "actif"); }

json compte_public(json compte) {
  if (compte.is_object()) {
    compte.erase("sel_hex");
    compte.erase("pin_hash_hex");
    compte.erase("mot_de_passe_hash_hex");
  }
  return compte;
}

bool session_active(const json& session, std::uint64_t maintenant) {
  if (!session.is_object() || est_vrai(session, "revoquee")) return false;
  const auto expire = entier_non_signe(session, "expire_le_ms");
  if (!expire || *expire <= maintenant) return false;
  return inactivite(session, maintenant) <= INACTIVITE_MAX_MS;
}

json sessions_actives(const WifiState& etat, std::uint64_t maintenant) {
  json actives = json::array();
  for (const auto& session : etat.sessions) {
    if (session_active(session, maintenant)) actives.push_back(session);
  }
  return actives;
}

std::variant<SessionVerifiee, ReponseLan> verifier_session(WifiState& etat, std::string_view jeton,
                                                           std::uint64_t maintenant) {
  if (auto refuse = refus_avant_verrou(jeton)) return std::move(*refuse);
  std::size_t position = 0;
  json* session = nullptr;
  for (; position < etat.sessions.size(); ++position) {
    const std::string sien = texte_ou_vide(etat.sessions[position], "token");
    if (!sien.empty() && egal_temps_constant(sien, jeton)) {
      session = &etat.sessions[position];
      break;
    }
  }
  if (session == nullptr) return refus(401, MSG_SESSION_INCONNUE);
  if (est_vrai(*session, "revoquee")) return refus(401, MSG_SESSION_REVOQUEE);
  if (entier_non_signe(*session, "expire_le_ms").value_or(0) < maintenant) {
    (*session)["revoquee"] = true;
    return refus(401, MSG_SESSION_24H);
  }
  if (inactivite(*session, maintenant) > INACTIVITE_MAX_MS) {
    (*session)["revoquee"] = true;
    return refus(401, MSG_SESSION_INACTIVE);
  }
  const json* compte = premier_compte_par(etat, "id", texte_ou_vide(*session, "compte_id"));
  if (compte == nullptr) return refus(401, MSG_SESSION_COMPTE_INTROUVABLE);
  if (!compte_actif(*compte)) {
    (*session)["revoquee"] = true;
    return refus(401, MSG_SESSION_COMPTE_REVOQUE);
  }
  (*session)["derniere_activite_ms"] = maintenant;
  return SessionVerifiee{*compte, position};
}

bool revoquer_jeton(WifiState& etat, std::string_view jeton) {
  bool trouve = false;
  if (jeton.empty()) return false;
  for (auto& session : etat.sessions) {
    const std::string sien = texte_ou_vide(session, "token");
    if (!sien.empty() && egal_temps_constant(sien, jeton)) {
      session["revoquee"] = true;
      trouve = true;
    }
  }
  return trouve;
}

void revoquer_sessions_orphelines(WifiState& etat) {
  for (auto& session : etat.sessions) {
    if (!session.is_object()) continue;
    const std::string compte_id = texte_ou_vide(session, "compte_id");
    bool nomme_un_compte_actif = false;
    for (const auto& compte : etat.comptes) {
      if (texte_egal(compte, "id", compte_id) && compte_actif(compte)) {
        nomme_un_compte_actif = true;
        break;
      }
    }
    if (!nomme_un_compte_actif) session["revoquee"] = true;
  }
}

ReponseLan route_salt(WifiState& etat, std::string_view query) {
  const json* compte = premier_compte_par(etat, "identifiant", valeur_de_requete(query, "identifiant"));
  if (compte == nullptr) return refus(404, MSG_SALT_INTROUVABLE);
  if (!compte_actif(*compte)) return refus(403, MSG_SALT_REVOQUE);
  return reponse_json(200, {{"ok", true},
                            {"sel_hex", texte_ou_vide(*compte, "sel_hex")},
                             {"a_mot_de_passe", a_mot_de_passe(*compte)},
                             {"premier_acces", est_vrai(*compte, "premier_acces")}});
}

ReponseLan route_login(WifiState& etat, std::string_view corps_brut, const Outils& outils) {
  return appliquer_maintenant(etat, traiter_login(etat, corps_objet(corps_brut), outils), outils);
}

Traitement traiter_login(WifiState& etat, const json& corps, const Outils& outils) {
  json* compte = premier_compte_par(etat, "identifiant", rogner(texte_ou_vide(corps, "identifiant")));
  if (compte == nullptr) return refus(401, MSG_LOGIN_INTROUVABLE);
  if (!compte_actif(*compte)) return refus(403, MSG_LOGIN_REVOQUE);
  const std::string_view pin = texte_vu(corps, "pin_hash_hex");
  if (pin.empty() || !hachage_egal(pin, texte_vu(*compte, "pin_hash_hex"))) return refus(401, MSG_PIN);
  if (a_mot_de_passe(*compte) &&
      !hachage_egal(texte_vu(corps, "mot_de_passe_hash_hex"), texte_vu(*compte, "mot_de_passe_hash_hex"))) {
    return refus(401, MSG_MOT_DE_PASSE);
  }
  const bool premier_acces = est_vrai(*compte, "premier_acces");
  const std::string nouveau_sel = texte_ou_vide(corps, "nouveau_sel_hex");
  const std::string nouveau_pin = texte_ou_vide(corps, "nouveau_pin_hash_hex");
  const std::string nouveau_mdp = texte_ou_vide(corps, "nouveau_mdp_hash_hex");
  if (premier_acces && (nouveau_sel.empty() || nouveau_pin.empty() || nouveau_mdp.empty())) {
    return refus(400, MSG_PREMIER_ACCES);
  }

  if (premier_acces) {
    (*compte)["sel_hex"] = nouveau_sel;
    (*compte)["pin_hash_hex"] = nouveau_pin;
    (*compte)["mot_de_passe_hash_hex"] = nouveau_mdp;
    (*compte)["premier_acces"] = false;
    noter_comptes_changes(etat);
  }
  const std::string code = std::string(rogner(texte_ou_vide(corps, "code_invite")));
  if (!code.empty()) {
    for (auto& invitation : etat.invitations) {
      if (texte_ou_vide(invitation, "code") == code) {
        invitation["statut"] = "consommee";
        noter_invitations_changees(etat);
      }
    }
  }

  const std::uint64_t maintenant = ms_non_signe(outils.maintenant_ms);
  const auto libelle = corps.find("device_label");
  const std::string appareil = libelle != corps.end() && libelle->is_string()
                                   ? premiers_caracteres(libelle->get_ref<const std::string&>(), LONGUEUR_LIBELLE_APPAREIL)
                                   : std::string(LIBELLE_APPAREIL_DEFAUT);
  const std::string jeton = nouveau_jeton();
  // Every sign-in adds one: the dead ones go first, so the list holds the live ones only.
  elaguer_sessions(etat, maintenant);
  etat.sessions.push_back({{"token", jeton},
                           {"compte_id", texte_ou_vide(*compte, "id")},
                           {"identifiant", texte_ou_vide(*compte, "identifiant")},
                           {"nom_complet", texte_ou_vide(*compte, "nom_complet")},
                           {"role", role_ou(*compte, ROLE_DEFAUT_SESSION)},
                           {"device_label", appareil},
                           {"cree_le_ms", maintenant},
                           {"derniere_activite_ms", maintenant},
                           {"expire_le_ms", maintenant + DUREE_SESSION_MS},
                           {"revoquee", false}});
  return {reponse_json(200, {{"ok", true},
                             {"token", jeton},
                             {"compte", compte_public(*compte)},
                             {"structure", etat.structure},
                             {"revision", etat.revision}}),
          {.fichier_etat = true}};
}

ReponseLan route_logout(WifiState& etat, std::string_view jeton, const Outils& outils) {
  return appliquer_maintenant(etat, traiter_logout(etat, jeton), outils);
}

Traitement traiter_logout(WifiState& etat, std::string_view jeton) {
  // Without a token that matches, nothing changed: no write (an anonymous flood costs no disk).
  const bool revoquee = revoquer_jeton(etat, jeton);
  return {reponse_json(200, {{"ok", true}}), {.fichier_etat = revoquee}};
}

ReponseLan route_rejoindre(WifiState& etat, std::string_view corps_brut, const Outils& outils) {
  return appliquer_maintenant(etat, traiter_rejoindre(etat, corps_objet(corps_brut), outils), outils);
}

Traitement traiter_rejoindre(WifiState& etat, const json& corps, const Outils& outils) {
  const std::string code = std::string(rogner(texte_ou_vide(corps, "code")));
  json* invitation = nullptr;
  for (auto& candidate : etat.invitations) {
    if (texte_egal(candidate, "code", code)) {
      invitation = &candidate;
      break;
    }
  }
  if (invitation == nullptr) return refus(404, MSG_INVITATION_INTROUVABLE);
  const std::string statut = texte_ou_vide(*invitation, "statut");
  if (statut == "consommee") return refus(400, MSG_INVITATION_UTILISEE);
  if (statut == "annulee") return refus(400, MSG_INVITATION_ANNULEE);
  const std::uint64_t expire = entier_non_signe(*invitation, "expire_le_ms").value_or(0);
  if (expire != 0 && expire < ms_non_signe(outils.maintenant_ms)) {
    (*invitation)["statut"] = "expiree";
    noter_invitations_changees(etat);
    return {refus(400, MSG_INVITATION_EXPIREE), {.fichier_etat = true}};
  }
  // A key the invitation lacks names no account.
  const auto collaborateur_id = invitation->find("collaborateur_id");
  const auto identifiant = invitation->find("identifiant");
  const bool a_id = collaborateur_id != invitation->end() && collaborateur_id->is_string();
  const bool a_identifiant = identifiant != invitation->end() && identifiant->is_string();
  const json* compte = nullptr;
  for (const auto& candidat : etat.comptes) {
    if ((a_id && texte_egal(candidat, "id", collaborateur_id->get_ref<const std::string&>())) ||
        (a_identifiant && texte_egal(candidat, "identifiant", identifiant->get_ref<const std::string&>()))) {
      compte = &candidat;
      break;
    }
  }
  if (compte == nullptr) return refus(404, MSG_COMPTE_INVITATION_INTROUVABLE);
  if (!compte_actif(*compte)) return refus(403, MSG_COMPTE_INVITATION_REVOQUE);
  (*invitation)["statut"] = "reservee";
  noter_invitations_changees(etat);
  // The mark and its number outlive a restart, like the changes it is ordered with.
  return {reponse_json(200, {{"ok", true},
                             {"identifiant", texte_ou_vide(*compte, "identifiant")},
                             {"nom_complet", texte_ou_vide(*compte, "nom_complet")},
                             {"role", role_ou(*compte, ROLE_DEFAUT_SESSION)},
                             {"premier_acces", est_vrai(*compte, "premier_acces")},
                             {"a_mot_de_passe", a_mot_de_passe(*compte)},
                             {"sel_hex", texte_ou_vide(*compte, "sel_hex")}}),
          {.fichier_etat = true}};
}

}  // namespace kovali::equipe
