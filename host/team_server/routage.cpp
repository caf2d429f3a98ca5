#include "team_server/routage.hpp"

#include "team_server/echange.hpp"
#include "team_server/service_statique.hpp"
#include "team_server/sessions.hpp"

namespace kovali::equipe {

namespace {

ReponseLan route_info(const WifiState& etat) {
  const auto nom = etat.structure.is_object() ? etat.structure.find("nomOrganisme") : etat.structure.end();
  const bool nom_texte = etat.structure.is_object() && nom != etat.structure.end() && nom->is_string();
  return reponse_json(200, {{"app_nom", etat.app_nom},
                            {"app_version", etat.app_version},
                            {"mode_principal", true},
                            {"structure_nom", nom_texte ? nom->get<std::string>() : "Mon Entreprise"},
                            {"revision", etat.revision}});
}

template <typename Gestion>
ReponseLan sous_verrou(const ContexteServeur& contexte, Gestion&& gestion) {
  const Outils outils{contexte.horloge_ms(), contexte.dossier_local};
  std::lock_guard verrou(contexte.partage->verrou);
  return gestion(contexte.partage->etat, outils);
}

}  // namespace

ContexteServeur contexte_de(const WifiRuntime& runtime) {
  return {runtime.state, runtime.horloge_ms, runtime.dossier_local, runtime.interface};
}

ReponseLan repondre(const ContexteServeur& contexte, const LanRequest& requete) {
  const std::string& methode = requete.method;
  const std::string& chemin = requete.path;
  if (methode == "OPTIONS") return reponse_texte(204, "");
  if (methode == "GET" && chemin == "/api/wifi/info") {
    return sous_verrou(contexte, [](WifiState& etat, const Outils&) { return route_info(etat); });
  }
  if (methode == "GET" && chemin == "/api/wifi/salt") {
    return sous_verrou(contexte, [&](WifiState& etat, const Outils&) { return route_salt(etat, requete.query); });
  }
  if (methode == "POST" && chemin == "/api/wifi/login") {
    return sous_verrou(contexte, [&](WifiState& etat, const Outils& o) { return route_login(etat, requete.body, o); });
  }
  if (methode == "POST" && chemin == "/api/wifi/logout") {
    return sous_verrou(contexte, [&](WifiState& etat, const Outils& o) { return route_logout(etat, requete.token, o); });
  }
  if (methode == "POST" && chemin == "/api/wifi/rejoindre") {
    return sous_verrou(contexte,
                       [&](WifiState& etat, const Outils& o) { return route_rejoindre(etat, requete.body, o); });
  }
  if (methode == "GET" && chemin == "/api/wifi/snapshot") {
    return sous_verrou(contexte,
                       [&](WifiState& etat, const Outils& o) { return route_snapshot(etat, requete.token, o); });
  }
  if (methode == "POST" && chemin == "/api/wifi/mutate") {
    return sous_verrou(contexte, [&](WifiState& etat, const Outils& o) {
      return route_mutate(etat, requete.token, requete.body, o);
    });
  }
  if (methode == "GET" || methode == "HEAD") return servir_statique(contexte.interface, chemin);
  return reponse_texte(405, "Method Not Allowed");
}

}  // namespace kovali::equipe
