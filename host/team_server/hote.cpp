#include "team_server/hote.hpp"

#include "app/texte.hpp"
#include "platform/reseau.hpp"

namespace kovali::equipe {

namespace {

bool port_valide(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned valeur = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    valeur = valeur * 10 + static_cast<unsigned>(c - '0');
  }
  return valeur <= 65535;
}

bool litteral(std::string_view texte, bool ipv6) {
  return !texte.empty() && texte.size() < 64 && plateforme::adresse_ip_litterale(texte, ipv6);
}

}  // namespace

bool hote_autorise(const std::optional<std::string>& host) {
  if (!host) return false;
  std::string_view valeur = *host;
  if (valeur.starts_with('[')) {
    const std::size_t fin = valeur.find(']');
    if (fin == std::string_view::npos) return false;
    const std::string_view reste = valeur.substr(fin + 1);
    if (!reste.empty() && !(reste.front() == ':' && port_valide(reste.substr(1)))) return false;
    return litteral(valeur.substr(1, fin - 1), true);
  }
  const std::size_t deux_points = valeur.find(':');
  if (deux_points != std::string_view::npos) {
    if (!port_valide(valeur.substr(deux_points + 1))) return false;
    valeur = valeur.substr(0, deux_points);
  }
  return minuscules_ascii(valeur) == "localhost" || litteral(valeur, false);
}

}  // namespace kovali::equipe
