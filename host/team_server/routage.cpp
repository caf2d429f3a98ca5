#include "team_server/routage.hpp"

#include "app/texte.hpp"
#include "team_server/echange.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/hote.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/service_statique.hpp"
#include "team_server/sessions.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view MSG_DISQUE_REFUSE =
    "L’ordinateur du propriétaire n’a pas pu enregistrer sur son disque. Réessayez dans un instant.";

ReponseLan route_info(const WifiState& etat) {
  const auto nom = etat.structure.is_object() ? etat.structure.find("nomOrganisme") : etat.structure.end();
  const bool nom_texte = etat.structure.is_object() && nom != etat.structure.end() && nom->is_string();
  return reponse_json(200, {{"app_nom", etat.app_nom},
                            {"app_version", etat.app_version},
                            {"mode_principal", true},
                            {"structure_nom", nom_texte ? nom->get<std::string>() : "Mon Entreprise"},
                            {"revision", etat.revision}});
}

// Runs a handler under the state lock; what it changed is written once the lock is released.
template <typename Gestion>
ReponseLan sous_verrou(const ContexteServeur& contexte, Gestion&& gestion) {
  const Outils outils{contexte.horloge_ms(), contexte.dossier_local};
  std::optional<CopieEtat> copie;
  std::optional<Traitement> traitement;
  {
    std::lock_guard verrou(contexte.partage->verrou);
    traitement.emplace(gestion(contexte.partage->etat, outils));
    if (traitement->changement.fichier_etat) {
      copie = copier_etat(contexte.partage->etat, contexte.dossier_local);
      if (copie) numeroter_copie(*contexte.partage, *copie);
    }
  }
  // The file is written without the lock, and before the answer goes out: what a phone is
  // told was saved is on disk. When the disk refuses, the phone keeps its change and sends it
  // again; the resend is idempotent and writes the file once more.
  const bool reussie = traitement->reponse.statut < 300;
  if (copie && !ecrire_copie_dans_l_ordre(*contexte.partage, *copie) && reussie) return refus(503, MSG_DISQUE_REFUSE);
  const std::uint64_t sequence = traitement->changement.file_jusqu_a;
  if (sequence != 0 && !rendre_durable(*contexte.partage, contexte.dossier_local, sequence) && reussie) {
    return refus(503, MSG_DISQUE_REFUSE);
  }
  return std::move(traitement->reponse);
}

std::string cle_adresse_de(const LanRequest& requete) { return "adresse:" + requete.adresse; }

// The address's wait is known before the body is parsed: a sender kept waiting costs no parsing.
std::optional<ReponseLan> adresse_en_attente(const ContexteServeur& contexte, const LanRequest& requete) {
  const auto attente = contexte.limiteur->attente(cle_adresse_de(requete), ms_non_signe(contexte.horloge_ms()));
  if (!attente) return std::nullopt;
  return refus(429, message_trop_de_tentatives(*attente));
}

// Guessing is throttled per address and, where the request names one, per account. The check
// comes before the route's own checks; a refusal of the route counts as a failure.
template <typename Route>
ReponseLan avec_limite(const ContexteServeur& contexte, const LanRequest& requete, std::string_view compte,
                       Route&& route) {
  LimiteurEssais& limiteur = *contexte.limiteur;
  LimiteurEssais& comptes = *contexte.limiteur_comptes;
  const std::uint64_t maintenant = ms_non_signe(contexte.horloge_ms());
  const std::string cle_adresse = cle_adresse_de(requete);
  const std::string cle_compte = compte.empty() ? std::string() : "compte:" + std::string(compte);
  auto attente = limiteur.attente(cle_adresse, maintenant);
  if (!attente && !cle_compte.empty()) attente = comptes.attente(cle_compte, maintenant);
  if (attente) return refus(429, message_trop_de_tentatives(*attente));
  ReponseLan reponse = route();
  if (reponse.statut == 200) {
    if (!cle_compte.empty()) comptes.succes(cle_compte);
  } else {
    limiteur.echec(cle_adresse, maintenant);
    if (!cle_compte.empty()) comptes.echec(cle_compte, maintenant);
  }
  return reponse;
}

}  // namespace

TableRoutes table_equipe(ContexteServeur contexte) {
  auto partage = std::make_shared<const ContexteServeur>(std::move(contexte));
  return {nullptr, [partage](const LanRequest& r) { return repondre_sans_attendre(*partage, r); },
          [partage](LanRequest r) { return repondre(*partage, r); }};
}

ContexteServeur contexte_de(const WifiRuntime& runtime) {
  return {runtime.state, runtime.horloge_ms, runtime.dossier_local, runtime.interface};
}

std::optional<ReponseLan> repondre_sans_attendre(const ContexteServeur& contexte, const LanRequest& requete) {
  if (!hote_autorise(requete.host)) return refus(421, MSG_HOTE_REFUSE);
  if (requete.method == "OPTIONS") return reponse_texte(204, "");
  if (requete.method == "GET" && requete.path == "/api/wifi/info") {
    std::unique_lock verrou(contexte.partage->verrou, std::try_to_lock);
    if (verrou.owns_lock()) return route_info(contexte.partage->etat);
  }
  return std::nullopt;
}

ReponseLan repondre(const ContexteServeur& contexte, const LanRequest& requete) {
  if (!hote_autorise(requete.host)) return refus(421, MSG_HOTE_REFUSE);
  const std::string& methode = requete.method;
  const std::string& chemin = requete.path;
  if (methode == "OPTIONS") return reponse_texte(204, "");
  if (methode == "GET" && chemin == "/api/wifi/info") {
    return sous_verrou(contexte, [](WifiState& etat, const Outils&) { return route_info(etat); });
  }
  if (methode == "GET" && chemin == "/api/wifi/salt") {
    return avec_limite(contexte, requete, {}, [&] {
      return sous_verrou(contexte, [&](WifiState& etat, const Outils&) { return route_salt(etat, requete.query); });
    });
  }
  // Bodies are parsed before the lock: a large one never holds the owner's commands up.
  if (methode == "POST" && chemin == "/api/wifi/login") {
    if (auto attente = adresse_en_attente(contexte, requete)) return std::move(*attente);
    const json corps = corps_objet(requete.body);
    return avec_limite(contexte, requete, rogner(texte_ou_vide(corps, "identifiant")), [&] {
      return sous_verrou(contexte, [&](WifiState& etat, const Outils& o) { return traiter_login(etat, corps, o); });
    });
  }
  if (methode == "POST" && chemin == "/api/wifi/logout") {
    // A token that cannot name a session ends none: the answer is the same, without the lock.
    if (refus_avant_verrou(requete.token)) return reponse_json(200, {{"ok", true}});
    return sous_verrou(contexte, [&](WifiState& etat, const Outils&) { return traiter_logout(etat, requete.token); });
  }
  if (methode == "POST" && chemin == "/api/wifi/rejoindre") {
    if (auto attente = adresse_en_attente(contexte, requete)) return std::move(*attente);
    const json corps = corps_objet(requete.body);
    return avec_limite(contexte, requete, {}, [&] {
      return sous_verrou(contexte, [&](WifiState& etat, const Outils& o) { return traiter_rejoindre(etat, corps, o); });
    });
  }
  if (methode == "GET" && chemin == "/api/wifi/snapshot") {
    if (auto refuse = refus_avant_verrou(requete.token)) return std::move(*refuse);
    auto prepare = [&] {
      const Outils outils{contexte.horloge_ms(), contexte.dossier_local};
      std::lock_guard verrou(contexte.partage->verrou);
      return preparer_snapshot(contexte.partage->etat, contexte.partage->snapshot_servi, requete.token, outils);
    }();
    // Joining and compressing happen after the lock, so phones reading never hold the owner up.
    if (auto* refus_session = std::get_if<ReponseLan>(&prepare)) return std::move(*refus_session);
    return servir_snapshot(std::get<SnapshotAServir>(prepare), requete);
  }
  if (methode == "POST" && chemin == "/api/wifi/mutate") {
    if (auto refuse = refus_avant_verrou(requete.token)) return std::move(*refuse);
    const json mutation = corps_objet(requete.body);
    return sous_verrou(contexte,
                       [&](WifiState& etat, const Outils& o) { return traiter_mutation(etat, requete.token, mutation, o); });
  }
  if (methode == "GET" || methode == "HEAD") {
    return servir_statique(contexte.interface, chemin, requete.accept_encoding.value_or(""));
  }
  return reponse_texte(405, "Method Not Allowed");
}

}  // namespace kovali::equipe
