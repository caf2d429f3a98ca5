#include "browser_mode/http.hpp"

#include <charconv>

#include "app/texte.hpp"

namespace kovali::navigateur {

namespace {

std::string_view raison(int statut) {
  switch (statut) {
    case 200: return "OK";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
  }
}

}  // namespace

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

std::string ReponseHttp::serialiser() const {
  std::string texte = "HTTP/1.1 " + std::to_string(statut) + " " + std::string(raison(statut)) + "\r\n";
  for (const auto& [nom, valeur] : entetes) texte += nom + ": " + valeur + "\r\n";
  texte += "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n";
  if (!sans_corps) texte += corps;
  return texte;
}

std::optional<RequeteHttp> analyser_entetes(std::string_view bloc) {
  RequeteHttp requete;
  auto fin_ligne = bloc.find("\r\n");
  const std::string_view premiere = bloc.substr(0, fin_ligne);
  const auto espace1 = premiere.find(' ');
  const auto espace2 = premiere.find(' ', espace1 == std::string_view::npos ? 0 : espace1 + 1);
  if (espace1 == std::string_view::npos || espace2 == std::string_view::npos) return std::nullopt;
  requete.methode = premiere.substr(0, espace1);
  requete.cible = premiere.substr(espace1 + 1, espace2 - espace1 - 1);
  requete.version = premiere.substr(espace2 + 1);
  if (requete.cible.empty() || requete.cible.front() != '/' ||
      (requete.version != "HTTP/1.1" && requete.version != "HTTP/1.0")) {
    return std::nullopt;
  }
  while (fin_ligne != std::string_view::npos) {
    bloc.remove_prefix(fin_ligne + 2);
    fin_ligne = bloc.find("\r\n");
    const std::string_view ligne = bloc.substr(0, fin_ligne);
    if (ligne.empty()) continue;
    const auto deux_points = ligne.find(':');
    if (deux_points == std::string_view::npos || deux_points == 0) return std::nullopt;
    const std::string nom = minuscules_ascii(ligne.substr(0, deux_points));
    if (nom.find_first_of(" \t") != std::string::npos) return std::nullopt;
    const std::string valeur(rogner(ligne.substr(deux_points + 1)));
    // A repeated Host or Content-Length could smuggle a second meaning: refuse it.
    if ((nom == "host" || nom == "content-length") && requete.entetes.count(nom) != 0) return std::nullopt;
    auto [it, nouveau] = requete.entetes.try_emplace(nom, valeur);
    if (!nouveau) it->second += (nom == "cookie" ? "; " : ", ") + valeur;
  }
  return requete;
}

bool LecteurRequetes::remplir() {
  char morceau[16384];
  for (;;) {
    const long n = plateforme::recevoir(fd_, morceau, sizeof morceau);
    if (n > 0) {
      tampon_.append(morceau, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && plateforme::erreur_interrompue(plateforme::derniere_erreur_reseau())) continue;
    return false;  // closed, timed out or failed
  }
}

LectureRequete LecteurRequetes::lire() {
  std::size_t fin_entetes;
  while ((fin_entetes = tampon_.find("\r\n\r\n")) == std::string::npos) {
    if (tampon_.size() > TAILLE_MAX_ENTETES) return {std::nullopt, 431};
    if (!remplir()) return {};
  }
  if (fin_entetes > TAILLE_MAX_ENTETES) return {std::nullopt, 431};
  auto requete = analyser_entetes(std::string_view(tampon_).substr(0, fin_entetes));
  if (!requete) return {std::nullopt, 400};
  if (!requete->entete("transfer-encoding").empty()) return {std::nullopt, 501};
  std::size_t longueur = 0;
  if (const auto texte = requete->entete("content-length"); !texte.empty()) {
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), longueur);
    if (erreur != std::errc{} || fin != texte.data() + texte.size()) return {std::nullopt, 400};
    if (longueur > limite_(*requete)) return {std::nullopt, 413};
  }
  const std::size_t debut_corps = fin_entetes + 4;
  // A body of hundreds of megabytes must not double the buffer on its way in.
  tampon_.reserve(debut_corps + longueur);
  // curl and some clients wait for this before sending a large body.
  if (tampon_.size() - debut_corps < longueur && minuscules_ascii(requete->entete("expect")) == "100-continue") {
    if (!envoyer_tout(fd_, "HTTP/1.1 100 Continue\r\n\r\n")) return {};
  }
  while (tampon_.size() - debut_corps < longueur) {
    if (!remplir()) return {};
  }
  if (tampon_.size() == debut_corps + longueur) {
    // Nothing of a next request behind it: hand the buffer over rather than copy the body.
    tampon_.erase(0, debut_corps);
    requete->corps = std::move(tampon_);
    tampon_ = std::string();
  } else {
    requete->corps = tampon_.substr(debut_corps, longueur);
    tampon_.erase(0, debut_corps + longueur);
  }
  return {std::move(requete), 0};
}

bool envoyer_tout(plateforme::DescripteurNatif fd, std::string_view octets) {
  while (!octets.empty()) {
    const long n = plateforme::envoyer(fd, octets.data(), octets.size());
    if (n < 0) {
      if (plateforme::erreur_interrompue(plateforme::derniere_erreur_reseau())) continue;
      return false;
    }
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace kovali::navigateur
