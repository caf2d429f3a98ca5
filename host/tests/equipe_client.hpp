#pragma once
// A raw HTTP client over loopback for the team server tests: bytes in, bytes out.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/reseau.hpp"
#include "team_server/ecouteur.hpp"

namespace kovali::equipe::essai {

inline constexpr std::uint32_t BOUCLE_LOCALE = 0x7F000001;

inline Prise connecter(std::uint16_t port, int delai_ms = 10000) {
  Prise prise = plateforme::prise_tcp();
  plateforme::regler_delais(prise.get(), delai_ms);
  if (plateforme::connecter(prise, BOUCLE_LOCALE, port) != 0) return Prise();
  return prise;
}

inline bool envoyer(const Prise& prise, std::string_view octets) {
  while (!octets.empty()) {
    const long n = plateforme::envoyer(prise.get(), octets.data(), octets.size());
    if (n <= 0) return false;
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything until the server closes; nothing when the read timed out first.
inline std::optional<std::string> lire_jusqu_a_fermeture(const Prise& prise) {
  std::string recu;
  char tampon[16384];
  while (true) {
    const long n = plateforme::recevoir(prise.get(), tampon, sizeof tampon);
    if (n > 0) {
      recu.append(tampon, static_cast<std::size_t>(n));
      continue;
    }
    const int erreur = n < 0 ? plateforme::derniere_erreur_reseau() : 0;
    if (n == 0 || plateforme::erreur_connexion_coupee(erreur)) return recu;
    if (plateforme::erreur_interrompue(erreur)) continue;
    return std::nullopt;
  }
}

// One whole exchange; the empty text when the connection failed or timed out.
inline std::string echanger(std::uint16_t port, std::string_view requete) {
  const Prise prise = connecter(port);
  if (!prise.valide() || !envoyer(prise, requete)) return {};
  return lire_jusqu_a_fermeture(prise).value_or("");
}

inline std::string requete(std::string_view methode, std::string_view cible, std::string_view corps = {},
                           std::string_view jeton = {}) {
  std::string texte = std::string(methode) + " " + std::string(cible) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!jeton.empty()) texte += "Authorization: Bearer " + std::string(jeton) + "\r\n";
  if (!corps.empty()) texte += "Content-Type: application/json\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n";
  return texte + "\r\n" + std::string(corps);
}

// Status code and body of a whole answer (0 when there was none).
inline std::pair<int, std::string> statut_et_corps(const std::string& reponse) {
  if (reponse.size() < 12) return {0, ""};
  const std::size_t fin = reponse.find("\r\n\r\n");
  return {std::stoi(reponse.substr(9, 3)), fin == std::string::npos ? "" : reponse.substr(fin + 4)};
}

// A port that was free a moment ago, chosen by the system (no clash with parallel runs).
inline std::uint16_t port_libre() {
  const Prise prise = plateforme::prise_tcp();
  if (plateforme::ecouter(prise, 0, 0, 1) != 0) return 0;
  const auto locale = plateforme::adresse_locale(prise);
  return locale ? locale->second : 0;
}

}  // namespace kovali::equipe::essai
