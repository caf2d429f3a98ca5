/*
 * Builds the exact head of an answer and the common JSON and text answers, and reads
 * Accept-Encoding weights to decide whether a coding is accepted.
 */
#include "team_server/reponse_lan.hpp"

#include "app/texte.hpp"

namespace kovali::equipe {

std::string_view raison(int statut) {
  switch (statut) {
    case 200: return "OK";
    case 204: return "No Content";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // Any status not listed, such as 302, gets this reason phrase.
    default: return "Internal Server Error";
  }
}

namespace {

bool element_accepte(std::string_view element, std::string_view codage) {
  const std::size_t point_virgule = element.find(';');
  const std::string nom = minuscules_ascii(rogner(element.substr(0, point_virgule)));
  // The name is trimmed and lowered before the comparison, so " GZip" matches gzip; "*" matches
  // any coding.
  if (nom != codage && nom != "*") return false;
  if (point_virgule == std::string_view::npos) return true;
  // "q=0", "q=0.0", "q=0.000" refuse; any other weight accepts.
  std::string parametre = minuscules_ascii(rogner(element.substr(point_virgule + 1)));
  std::erase(parametre, ' ');
  if (!parametre.starts_with("q=")) return true;
  const std::string_view poids = std::string_view(parametre).substr(2);
  // Only the text after the first ";" is read, with its spaces removed. "q = 0.5" becomes "q=0.5"
  // and accepts, while "q=0.00" or an empty "q=" holds nothing but 0 and . and refuses.
  return poids.find_first_not_of("0.") != std::string_view::npos;
}

}  // namespace

bool codage_accepte(std::string_view accept_encoding, std::string_view codage) {
  bool accepte = false;
  // One accepting element is enough; a header with no matching element leaves false.
  pour_chaque_element(accept_encoding, [&](std::string_view element) { accepte = accepte || element_accepte(element, codage); });
  return accepte;
}

std::string tete_reponse(const ReponseLan& reponse) {
  std::string tete = "HTTP/1.1 ";
  tete += std::to_string(reponse.statut);
  tete += ' ';
  tete += raison(reponse.statut);
  tete += "\r\n";
  if (reponse.statut != 304) {
    if (!reponse.type_media.empty()) {
      tete += "Content-Type: ";
      tete += reponse.type_media;
      tete += "\r\n";
    }
    tete += "Content-Length: ";
    // The length comes from octets_corps, so a shared body is counted and a HEAD answer
    // (sans_corps) still announces its size.
    tete += std::to_string(reponse.octets_corps().size());
    tete += "\r\n";
  }
  // Extra headers are appended verbatim and must already end in CRLF. Every answer closes the
  // connection and forbids caching.
  tete += reponse.entetes;
  tete += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return tete;
}

std::string json_compact(const nlohmann::json& valeur) {
  // -1 gives compact output, and replace keeps invalid UTF-8 from throwing.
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
