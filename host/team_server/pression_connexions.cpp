// How the loop uses the body budget and makes room under pressure: what a request may hold for
// its body, and which connection goes when the cap of all, or of one address, is reached.
#include <algorithm>
#include <vector>

#include "team_server/boucle_connexions.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view MSG_OCCUPE = "Serveur occupé : trop de données reçues à la fois. Réessayez dans un instant.";

}  // namespace

// With an address, returns the first reading connection of that address whatever its age. Without
// one, it returns the oldest reading connection, but only once it is at least AGE_MIN_EVICTION
// old. Failing that, it returns the writing connection with the lowest rate since sending began,
// in bytes per millisecond, with ties going to the one that started first. For example, 5000 bytes
// in 2000 ms (2.5) goes before 100 bytes in 10 ms (10). Returns nothing when no connection
// qualifies.
std::optional<Boucle::Iterateur> Boucle::victime_sous_pression(const std::string* adresse) {
  const auto maintenant = Horloge::now();
  auto assez_agee = [&](Horloge::time_point depuis) { return adresse != nullptr || maintenant - depuis >= AGE_MIN_EVICTION; };
  for (const Fd fd : en_lecture_) {
    const auto it = connexions_.find(fd);
    if (adresse != nullptr && it->second.adresse != *adresse) continue;
    if (assez_agee(it->second.ouverte)) return it;
    if (adresse == nullptr) break;  // oldest first: the next ones are younger still
  }
  std::optional<Iterateur> choisie;
  double debit_choisi = 0;
  for (auto it = connexions_.begin(); it != connexions_.end(); ++it) {
    const Connexion& c = it->second;
    if (c.phase != Phase::ecriture || (adresse != nullptr && c.adresse != *adresse) || !assez_agee(c.debut_envoi)) continue;
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(maintenant - c.debut_envoi).count();
    // The age is clamped to 1 ms so that a send that has just begun does not divide by zero.
    const double debit = static_cast<double>(c.envoyes) / static_cast<double>(std::max<std::int64_t>(age, 1));
    if (!choisie || debit < debit_choisi || (debit == debit_choisi && c.debut_envoi < (*choisie)->second.debut_envoi)) {
      choisie = it;
      debit_choisi = debit;
    }
  }
  return choisie;
}

bool Boucle::reserver(Iterateur it) {
  Connexion& c = it->second;
  // Runs once per request, and only after the head is read. True means the connection keeps
  // reading.
  if (c.reservation_faite || c.lecture.tete() == nullptr) return true;
  c.reservation_faite = true;
  if (routes_.examiner) {
    auto examen = routes_.examiner(*c.lecture.tete());
    if (auto* refus_immediat = std::get_if<ReponseLan>(&examen)) {
      repondre_directement(it, std::move(*refus_immediat));
      return false;
    }
    c.lecture.attendre_corps(std::get<std::size_t>(examen));
  }
  const auto attendu = c.lecture.corps_attendu();
  if (*attendu == 0) return true;
  while (true) {
    const auto prise = budget_->prendre(c.adresse, *attendu);
    if (prise == BudgetCorps::Prise::accordee) break;
    // Only a full shared budget with a body of at most PETIT_CORPS may cost another connection.
    // Each eviction closes one holder, so the loop ends when the budget grants or no holder is
    // chosen.
    const bool peut_evincer = prise == BudgetCorps::Prise::budget_plein && *attendu <= PETIT_CORPS;
    if (!peut_evincer || !evincer_un_detenteur(it)) {
      repondre_directement(it, refus(503, MSG_OCCUPE));
      return false;
    }
  }
  c.reservation = ReservationCorps(budget_, c.adresse, *attendu);
  c.debut_corps = Horloge::now();
  // The deadline is the margin plus the time the body takes at the minimum rate. For example, a
  // 2000 ms margin and 100000 bytes at 10000 bytes per second give 12000 ms; a rate of 0 counts as
  // 1.
  const auto permis = std::chrono::milliseconds(reglages_.marge_corps_ms) +
                      std::chrono::milliseconds(*attendu * 1000 / std::max<std::size_t>(reglages_.debit_corps_min, 1));
  c.echeance_corps = c.debut_corps + permis;
  return true;
}

bool Boucle::evincer_un_detenteur(Iterateur demandeur) {
  const auto maintenant = Horloge::now();
  std::vector<DetenteurCorps> detenteurs;
  // Kept parallel to detenteurs, so the chosen index maps back to its descriptor.
  std::vector<Fd> descripteurs;
  for (const auto& [fd, c] : connexions_) {
    if (c.phase != Phase::lecture || c.reservation.octets() == 0) continue;
    detenteurs.push_back({c.adresse, c.reservation.octets(), c.recus,
                          std::chrono::duration_cast<std::chrono::milliseconds>(maintenant - c.debut_corps)});
    descripteurs.push_back(fd);
  }
  const auto choisi = detenteur_a_evincer(detenteurs, demandeur->second.adresse,
                                          std::chrono::duration_cast<std::chrono::milliseconds>(AGE_MIN_EVICTION));
  if (!choisi) return false;
  fermer(connexions_.find(descripteurs[*choisi]));
  return true;
}
}  // namespace kovali::equipe
