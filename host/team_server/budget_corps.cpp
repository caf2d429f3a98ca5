/*
 * Keeps the shared count of request-body bytes held, in total, by large bodies and per address,
 * under one mutex. Each holder gets a move-only reservation that returns its bytes when destroyed
 * or reassigned. detenteur_a_evincer only chooses among a snapshot of holders.
 */
#include "team_server/budget_corps.hpp"

#include <algorithm>
#include <utility>

namespace kovali::equipe {

BudgetCorps::Prise BudgetCorps::prendre(std::string_view adresse, std::size_t octets) {
  std::lock_guard verrou(mutex_);
  const auto it = par_adresse_.find(adresse);
  const std::size_t de_l_adresse = it == par_adresse_.end() ? 0 : it->second;
  // The address share is checked first, so a request over both limits reports adresse_pleine.
  if (de_l_adresse + octets > reglages_.part_adresse) return Prise::adresse_pleine;
  const bool gros = octets > PETIT_CORPS;
  // Large bodies may use only the total minus the reserve. With the defaults, 64 MiB total and 8
  // MiB reserve, large bodies stop at 56 MiB, while small ones may still fill the last 8 MiB.
  const std::size_t plafond_gros = reglages_.total > reglages_.reserve_petits ? reglages_.total - reglages_.reserve_petits : 0;
  if (tenus_ + octets > reglages_.total || (gros && tenus_gros_ + octets > plafond_gros)) return Prise::budget_plein;
  tenus_ += octets;
  if (gros) tenus_gros_ += octets;
  if (it == par_adresse_.end()) par_adresse_.emplace(std::string(adresse), octets);
  else it->second += octets;
  return Prise::accordee;
}

void BudgetCorps::rendre(std::string_view adresse, std::size_t octets) {
  std::lock_guard verrou(mutex_);
  tenus_ -= octets;
  // Largeness is recomputed from the size, so rendre must receive exactly the size prendre
  // accepted.
  if (octets > PETIT_CORPS) tenus_gros_ -= octets;
  const auto it = par_adresse_.find(adresse);
  if (it == par_adresse_.end()) return;
  it->second -= octets;
  if (it->second == 0) par_adresse_.erase(it);  // the table holds only addresses that hold bytes
}

std::size_t BudgetCorps::tenu_par(std::string_view adresse) {
  std::lock_guard verrou(mutex_);
  const auto it = par_adresse_.find(adresse);
  return it == par_adresse_.end() ? 0 : it->second;
}

ReservationCorps::ReservationCorps(ReservationCorps&& autre) noexcept
    : budget_(std::move(autre.budget_)), adresse_(std::move(autre.adresse_)), octets_(std::exchange(autre.octets_, 0)) {}

ReservationCorps& ReservationCorps::operator=(ReservationCorps&& autre) noexcept {
  if (this != &autre) {
    liberer();
    budget_ = std::move(autre.budget_);
    adresse_ = std::move(autre.adresse_);
    octets_ = std::exchange(autre.octets_, 0);
  }
  return *this;
}

void ReservationCorps::liberer() {
  if (budget_ && octets_ > 0) budget_->rendre(adresse_, std::exchange(octets_, 0));
}

std::optional<std::size_t> detenteur_a_evincer(std::span<const DetenteurCorps> detenteurs, std::string_view demandeur,
                                               std::chrono::milliseconds age_min) {
  auto evincable = [&](const DetenteurCorps& d) { return d.age >= age_min && d.adresse != demandeur; };
  std::map<std::string_view, std::size_t> par_adresse;
  for (const auto& d : detenteurs) {
    if (evincable(d)) par_adresse[d.adresse] += d.reserves;
  }
  if (par_adresse.empty()) return std::nullopt;
  std::string_view la_plus_chargee;
  std::size_t charge = 0;
  for (const auto& [adresse, octets] : par_adresse) {
    // Only a strictly larger load replaces the leader, so on a tie the address met first in map
    // order stays.
    if (la_plus_chargee.empty() || octets > charge) {
      la_plus_chargee = adresse;
      charge = octets;
    }
  }
  auto debit = [](const DetenteurCorps& d) {
    // The rate is bytes received per millisecond of age. The age is floored at 1 so that a zero
    // age does not divide by zero.
    return static_cast<double>(d.recus) / static_cast<double>(std::max<std::int64_t>(d.age.count(), 1));
  };
  auto plus_lent = [&](const DetenteurCorps& a, const DetenteurCorps& b) {
    if (debit(a) != debit(b)) return debit(a) < debit(b);
    return a.age > b.age;
  };
  std::optional<std::size_t> choisi;
  for (std::size_t i = 0; i < detenteurs.size(); ++i) {
    const auto& d = detenteurs[i];
    if (!evincable(d) || d.adresse != la_plus_chargee) continue;
    if (!choisi || plus_lent(d, detenteurs[*choisi])) choisi = i;
  }
  return choisi;
}

}  // namespace kovali::equipe
