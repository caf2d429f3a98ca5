#include "team_server/commandes_equipe.hpp"

#include <system_error>

#include "team_server/echange.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/reponse_lan.hpp"
#include "team_server/routage.hpp"
#include "team_server/sessions.hpp"

namespace kovali::equipe {

namespace {

std::string statut_sous_verrou(WifiRuntime& runtime) {
  const std::uint64_t maintenant = ms_non_signe(runtime.horloge_ms());
  std::lock_guard verrou(runtime.state->verrou);
  return json_compact(statut_serveur(runtime.state->etat, runtime.running->load(), maintenant));
}

// Under the state lock: the state file's content, in its place among the server's writes.
std::optional<CopieEtat> copie_numerotee(WifiRuntime& runtime) {
  auto copie = copier_etat(runtime.state->etat, runtime.dossier_local);
  if (copie) numeroter_copie(*runtime.state, *copie);
  return copie;
}

}  // namespace

Resultat<std::string> demarrer_serveur_wifi(WifiRuntime& runtime, std::uint16_t port, std::string_view snapshot_json,
                                            ReglagesEcoute reglages) {
  std::lock_guard demarrage(runtime.demarrage);
  if (auto snapshot = parser_json(snapshot_json)) {
    {
      std::lock_guard verrou(runtime.state->verrou);
      appliquer_snapshot(runtime.state->etat, std::move(*snapshot));
    }
    // Changes acknowledged before a crash and never confirmed come back, on the tables too.
    const json restaurees = charger_fichiers_equipe(*runtime.state, runtime.dossier_local, runtime.horloge_ms());
    std::lock_guard verrou(runtime.state->verrou);
    rejouer_sur_tables(runtime.state->etat, restaurees);
  }
  if (runtime.running->load()) return statut_sous_verrou(runtime);

  // A listener stopped earlier may still be finishing its answers: let it release the port.
  if (runtime.fil_accept.joinable()) runtime.fil_accept.join();

  auto ouverte = ouvrir_ecoute(port);
  if (!ouverte.ok()) return ouverte.echec();
  auto& ecoute = ouverte.valeur();
  const std::string ip = adresse_annoncee();
  {
    std::lock_guard verrou(runtime.state->verrou);
    runtime.state->etat.ip = ip;
    runtime.state->etat.port = ecoute.port;
  }
  // The loop, its sockets and its threads are made here, so that any failure is this
  // command's error and never ends the owner's program; the status says "running" only once
  // the loop is ready.
  auto preparee = preparer_boucle(std::move(ecoute.prise), runtime.running, table_equipe(contexte_de(runtime)), reglages);
  if (!preparee.ok()) return preparee.echec();
  runtime.running->store(true);
  try {
    runtime.fil_accept = std::thread(executer_boucle, std::move(preparee).valeur());
  } catch (const std::system_error& e) {
    runtime.running->store(false);
    return Echec{std::string("Impossible d'ouvrir le port Wi-Fi local : ") + e.what()};
  }
  return statut_sous_verrou(runtime);
}

void arreter_serveur_wifi(WifiRuntime& runtime) { runtime.running->store(false); }

std::string etat_serveur_wifi(WifiRuntime& runtime) { return statut_sous_verrou(runtime); }

Resultat<std::string> maj_snapshot_wifi(WifiRuntime& runtime, std::string_view snapshot_json) {
  std::string erreur;
  auto snapshot = parser_json(snapshot_json, &erreur);
  if (!snapshot) return Echec{"Snapshot JSON invalide : " + erreur};
  // The tables' served form is written out here, so that the lock is held for their exchange only.
  std::optional<TablesServies> servies;
  if (const auto tables = snapshot->find("tables"); snapshot->is_object() && tables != snapshot->end()) {
    servies = servir_tables(*tables);
  }
  std::lock_guard verrou(runtime.state->verrou);
  appliquer_snapshot(runtime.state->etat, std::move(*snapshot), std::move(servies));
  return json_compact({{"ok", true}, {"revision", runtime.state->etat.revision}});
}

std::string tirer_mutations_wifi(WifiRuntime& runtime) {
  const std::uint64_t maintenant = ms_non_signe(runtime.horloge_ms());
  std::lock_guard verrou(runtime.state->verrou);
  // Nothing leaves the queue here: what the owner's side does not confirm is handed over again.
  return json_compact(tirer_mutations(runtime.state->etat, maintenant));
}

Resultat<std::string> confirmer_mutations_wifi(WifiRuntime& runtime, std::uint64_t jusqu_a) {
  std::optional<CopieEtat> copie;
  std::uint64_t confirmee = 0;
  {
    std::lock_guard verrou(runtime.state->verrou);
    if (confirmer_file(runtime.state->etat, jusqu_a)) copie = copie_numerotee(runtime);
    confirmee = runtime.state->etat.sequence_confirmee;
  }
  // The confirmed number is on disk before the log loses the lines: a crash in between hands
  // them over once more, which the owner's store takes as already applied.
  if (copie) {
    if (!ecrire_copie_dans_l_ordre(*runtime.state, *copie)) return Echec{std::string(MSG_CONFIRMATION_NON_ENREGISTREE)};
    compacter_file(*runtime.state, runtime.dossier_local);
  }
  return json_compact({{"ok", true}, {"confirmee", confirmee}});
}

void revoquer_session_wifi(WifiRuntime& runtime, std::string_view token) {
  std::optional<CopieEtat> copie;
  {
    std::lock_guard verrou(runtime.state->verrou);
    revoquer_jeton(runtime.state->etat, token);
    copie = copie_numerotee(runtime);
  }
  if (copie) ecrire_copie_dans_l_ordre(*runtime.state, *copie);
}

}  // namespace kovali::equipe
