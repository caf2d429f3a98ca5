#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

std::string_view raison(int statut) {
  switch (statut) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
  }
}

std::string tete_reponse(const ReponseLan& reponse) {
  std::string tete = "HTTP/1.1 ";
  tete += std::to_string(reponse.statut);
  tete += ' ';
  tete += raison(reponse.statut);
  tete += "\r\n";
  if (reponse.statut != 304) {
    tete += "Content-Type: ";
    tete += reponse.type_media;
    tete += "\r\nContent-Length: ";
    tete += std::to_string(reponse.corps.size());
    tete += "\r\n";
  }
  tete += reponse.entetes;
  tete += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return tete;
}

std::string json_compact(const nlohmann::json& valeur) {
  return valeur.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ReponseLan reponse_json(int statut, const nlohmann::json& corps) {
  return {statut, std::string(TYPE_JSON), json_compact(corps)};
}

ReponseLan refus(int statut, std::string_view message) {
  return reponse_json(statut, {{"ok", false}, {"erreur", message}});
}

ReponseLan reponse_texte(int statut, std::string_view corps) {
  return {statut, std::string(TYPE_TEXTE), std::string(corps)};
}

}  // namespace kovali::equipe
