/*
 * Opens the team server's listening socket by trying a short range of ports, then a port the
 * system picks. It also finds the IPv4 address to announce by asking which local interface would
 * route toward a list of common gateway addresses.
 */
#include "team_server/port_ecoute.hpp"

#include <algorithm>
#include <optional>
#include <variant>

#include "platform/reseau.hpp"

namespace kovali::equipe {

namespace pf = plateforme;

namespace {

// One listening attempt on every interface; the socket error of the failed step otherwise.
std::variant<Prise, int> ecouter_sur(std::uint16_t port) {
  Prise prise = pf::prise_tcp();
  if (!prise.valide()) return pf::derniere_erreur_reseau();
  if (const int erreur = pf::ecouter(prise, 0, port, pf::ATTENTE_MAXIMALE); erreur != 0) return erreur;
  return prise;
}

}  // namespace

Resultat<EcouteOuverte> ouvrir_ecoute(std::uint16_t port) {
  // A port of 0 starts the search at the fixed default. At most ten consecutive ports are tried,
  // so 8080 tries 8080 through 8089, and the end of the range is clipped at 65535.
  const std::uint16_t depart = port == 0 ? 47820 : port;
  const unsigned fin = std::min(static_cast<unsigned>(depart) + 10U, 65535U);
  std::optional<Prise> ouverte;
  for (unsigned essai = depart; essai < fin && !ouverte; ++essai) {
    auto resultat = ecouter_sur(static_cast<std::uint16_t>(essai));
    if (auto* prise = std::get_if<Prise>(&resultat)) ouverte = std::move(*prise);
  }
  if (!ouverte) {
    // Only this last attempt's error is reported; the failures on the ranged ports are dropped.
    auto resultat = ecouter_sur(0);
    if (auto* prise = std::get_if<Prise>(&resultat)) ouverte = std::move(*prise);
    else return Echec{"Impossible d'ouvrir le port Wi-Fi local : " + pf::description_erreur_reseau(std::get<int>(resultat))};
  }
  // The actual port is read back from the socket, which matters when the system chose it.
  const auto locale = pf::adresse_locale(*ouverte);
  if (!locale) return Echec{"Adresse locale indisponible : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau())};
  if (!pf::rendre_non_bloquante(ouverte->get(), true)) {
    return Echec{"Configuration socket impossible : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau())};
  }
  return EcouteOuverte{std::move(*ouverte), locale->second};
}

std::string adresse_annoncee() {
  static constexpr std::uint32_t CIBLES[] = {
      0xC0A80101,  // 192.168.1.1
      0xC0A80001,  // 192.168.0.1
      0xC0A88901,  // 192.168.137.1
      0xC0A82B01,  // 192.168.43.1
      0x0A000001,  // 10.0.0.1
      0xAC100001,  // 172.16.0.1
      0x08080808,  // 8.8.8.8
  };
  for (const std::uint32_t cible : CIBLES) {
    const Prise prise = pf::prise_udp();
    // No packet leaves: "connecting" a UDP socket only picks the outgoing interface.
    if (!prise.valide() || pf::connecter(prise, cible, 80) != 0) continue;
    const auto locale = pf::adresse_locale(prise);
    if (!locale) continue;
    const std::uint32_t ip = locale->first;
    const bool boucle = (ip >> 24) == 127;
    const bool nulle = ip == 0;
    const bool lien_local = (ip >> 16) == 0xA9FE;  // 169.254.0.0/16
    if (boucle || nulle || lien_local) continue;
    return pf::texte_ipv4(ip);
  }
  return "127.0.0.1";
}

}  // namespace kovali::equipe
