#pragma once
// Drives one route table the way the HTTP core's loop does: the bytes reach the core's reader in
// the chunks the network delivers, the table sees the head before anything is kept for a body,
// then answers the whole request. What would go on the wire must be a well-formed answer.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "team_server/reponse_lan.hpp"
#include "team_server/requete_lan.hpp"
#include "team_server/table_routes.hpp"

namespace kovali::equipe::fuzz {

inline void verifier(bool condition) {
  if (!condition) std::abort();
}

inline void verifier_reponse(const ReponseLan& reponse) {
  verifier(reponse.statut >= 100 && reponse.statut < 600);
  const std::string tete = tete_reponse(reponse);
  verifier(tete.starts_with("HTTP/1.1 ") && tete.ends_with("\r\n\r\n"));
  // One blank line: no header value may end the head early (a header injected by a request).
  verifier(tete.find("\r\n\r\n") == tete.size() - 4);
}

// The answer the core would send for `octets`, or nothing when it would close without one.
inline std::optional<ReponseLan> passer_par_le_coeur(const TableRoutes& table, std::string_view octets,
                                                     std::size_t morceau, const std::string& adresse) {
  const std::size_t recus = octets.size();
  LectureRequete lecture;
  bool examinee = false;
  while (true) {
    // The peer closed: a short body is processed as received, an incomplete head is dropped.
    if (octets.empty()) {
      if (lecture.fin_de_flux() == LectureRequete::Avancee::abandon) return std::nullopt;
      break;
    }
    const std::size_t n = std::min(morceau, octets.size());
    if (lecture.recevoir(octets.substr(0, n)) == LectureRequete::Avancee::abandon) return std::nullopt;
    octets.remove_prefix(n);
    if (!examinee && lecture.tete() != nullptr) {
      examinee = true;
      if (table.examiner) {
        auto examen = table.examiner(*lecture.tete());
        if (auto* immediate = std::get_if<ReponseLan>(&examen)) return std::move(*immediate);
        lecture.attendre_corps(std::get<std::size_t>(examen));
      }
    }
    if (lecture.complete()) break;
  }
  const std::size_t attendu = *lecture.corps_attendu();
  LanRequest requete = lecture.prendre();
  verifier(requete.body.size() <= attendu && requete.body.size() <= recus);
  // Without a table's own length, the reader's cap holds.
  if (!table.examiner) verifier(attendu <= CORPS_MAX);
  requete.adresse = adresse;
  if (table.sans_attendre) {
    if (auto immediate = table.sans_attendre(requete)) {
      verifier_reponse(*immediate);
    }
  }
  return table.repondre(std::move(requete));
}

}  // namespace kovali::equipe::fuzz
