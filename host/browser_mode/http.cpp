#include "browser_mode/http.hpp"

#include "app/texte.hpp"

namespace kovali::navigateur {


std::string_view RequeteHttp::entete(std::string_view nom) const {
  const auto it = entetes.find(std::string(nom));
  return it == entetes.end() ? std::string_view{} : std::string_view(it->second);
}

std::string_view RequeteHttp::chemin() const {
  return std::string_view(cible).substr(0, std::string_view(cible).find('?'));
}

std::optional<std::string> RequeteHttp::parametre(std::string_view nom) const {
  const auto q = cible.find('?');
  if (q == std::string::npos) return std::nullopt;
  std::string_view requete = std::string_view(cible).substr(q + 1);
  while (!requete.empty()) {
    const auto fin = requete.find('&');
    const std::string_view paire = requete.substr(0, fin);
    const auto egal = paire.find('=');
    if (paire.substr(0, egal) == nom) return egal == std::string_view::npos ? "" : decoder_pourcent(paire.substr(egal + 1), Plus::espace);
    if (fin == std::string_view::npos) break;
    requete.remove_prefix(fin + 1);
  }
  return std::nullopt;
}

std::optional<std::string> RequeteHttp::cookie(std::string_view nom) const {
  std::string_view cookies = entete("cookie");
  while (!cookies.empty()) {
    const auto fin = cookies.find(';');
    const std::string_view paire = rogner(cookies.substr(0, fin));
    const auto egal = paire.find('=');
    if (egal != std::string_view::npos && paire.substr(0, egal) == nom) return std::string(paire.substr(egal + 1));
    if (fin == std::string_view::npos) break;
    cookies.remove_prefix(fin + 1);
  }
  return std::nullopt;
}

bool RequeteHttp::garder_connexion() const {
  const std::string connexion = minuscules_ascii(entete("connection"));
  if (version == "HTTP/1.0") return connexion == "keep-alive";
  return connexion != "close";
}

std::optional<RequeteHttp> requete_de(const equipe::LanRequest& lue) {
  RequeteHttp requete;
  requete.methode = lue.method;
  requete.cible = lue.cible;
  requete.version = lue.version;
  if (requete.cible.empty() || requete.cible.front() != '/' ||
      (requete.version != "HTTP/1.1" && requete.version != "HTTP/1.0")) {
    return std::nullopt;
  }
  for (const auto& [nom, valeur] : lue.entetes) {
    // A repeated Host or Content-Length could smuggle a second meaning: refuse it.
    if ((nom == "host" || nom == "content-length") && requete.entetes.count(nom) != 0) return std::nullopt;
    auto [it, nouveau] = requete.entetes.try_emplace(nom, valeur);
    if (!nouveau) it->second += (nom == "cookie" ? "; " : ", ") + valeur;
  }
  return requete;
}

equipe::ReponseLan en_reponse_lan(ReponseHttp reponse) {
  equipe::ReponseLan lan;
  lan.statut = reponse.statut;
  lan.sans_corps = reponse.sans_corps;
  for (auto& [nom, valeur] : reponse.entetes) {
    if (nom == "Content-Type") lan.type_media = std::move(valeur);
    // The core's writer says these itself (no-store, close): never twice.
    else if (nom != "Cache-Control" && nom != "Connection") lan.entetes += nom + ": " + valeur + "\r\n";
  }
  lan.corps = std::move(reponse.corps);
  return lan;
}

}  // namespace kovali::navigateur
