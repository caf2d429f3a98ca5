// The body budget's rules (total, share per address, reserve for small bodies) and the
// choice of whom to push out under pressure.
#include <gtest/gtest.h>

#include <vector>

#include "team_server/budget_corps.hpp"

namespace kovali::equipe {
namespace {

using namespace std::chrono_literals;
using Prise = BudgetCorps::Prise;

constexpr std::size_t Mo = 1U << 20;

TEST(EquipeBudgetCorps, TotalPartParAdresseEtReservePourLesPetits) {
  BudgetCorps budget({.total = 16 * Mo, .reserve_petits = 4 * Mo, .part_adresse = 6 * Mo});
  struct Cas {
    const char* adresse;
    std::size_t octets;
    Prise attendu;
  };
  const std::vector<Cas> cas = {
      {"10.0.0.2", 4 * Mo, Prise::accordee},
      {"10.0.0.2", 2 * Mo, Prise::accordee},          // exactly its share
      {"10.0.0.2", 1, Prise::adresse_pleine},          // even a small one, past its share
      {"10.0.0.3", 4 * Mo, Prise::accordee},
      {"10.0.0.4", 4 * Mo, Prise::budget_plein},       // 14 MB of large bodies would eat the reserve
      {"10.0.0.4", 2 * Mo, Prise::accordee},           // 12 MB of large bodies: the limit
      {"10.0.0.5", PETIT_CORPS + 1, Prise::budget_plein},
      {"10.0.0.5", PETIT_CORPS, Prise::accordee},      // small bodies use the reserve
  };
  for (const auto& c : cas) EXPECT_EQ(budget.prendre(c.adresse, c.octets), c.attendu) << c.adresse << " " << c.octets;
  // The reserve holds 64 small bodies' worth; past the total, small bodies are refused too.
  for (int i = 1; i < 64; ++i) ASSERT_EQ(budget.prendre("10.0.0.6", PETIT_CORPS), Prise::accordee) << i;
  EXPECT_EQ(budget.prendre("10.0.0.7", 1), Prise::budget_plein);

  // What is given back is taken again, and an address that holds nothing is forgotten.
  budget.rendre("10.0.0.2", 4 * Mo);
  EXPECT_EQ(budget.tenu_par("10.0.0.2"), 2 * Mo);
  EXPECT_EQ(budget.prendre("10.0.0.4", 4 * Mo), Prise::accordee);
  budget.rendre("10.0.0.5", PETIT_CORPS);
  EXPECT_EQ(budget.tenu_par("10.0.0.5"), 0U);
  EXPECT_EQ(budget.prendre("10.0.0.7", PETIT_CORPS), Prise::accordee);
}

TEST(EquipeBudgetCorps, ReservationRendSaPartUneFois) {
  auto budget = std::make_shared<BudgetCorps>(ReglagesCorps{.total = 2 * Mo, .reserve_petits = 0, .part_adresse = 2 * Mo});
  {
    ASSERT_EQ(budget->prendre("a", 2 * Mo), Prise::accordee);
    ReservationCorps premiere(budget, "a", 2 * Mo);
    ReservationCorps deplacee = std::move(premiere);
    EXPECT_EQ(budget->prendre("b", 1), Prise::budget_plein);
    premiere = ReservationCorps();  // the moved-from one gives nothing back
    EXPECT_EQ(budget->tenu_par("a"), 2 * Mo);
  }
  EXPECT_EQ(budget->tenu_par("a"), 0U);
  EXPECT_EQ(budget->prendre("b", 2 * Mo), Prise::accordee);
}

TEST(EquipeBudgetCorps, OrdreDEviction) {
  const auto age_min = 500ms;
  struct Cas {
    const char* nom;
    std::vector<DetenteurCorps> detenteurs;
    const char* demandeur;
    std::optional<std::size_t> attendu;
  };
  const std::vector<Cas> cas = {
      {"the busiest address goes first, even when another sends more slowly",
       {{"10.0.0.2", 4 * Mo, 10, 2000ms}, {"10.0.0.3", 4 * Mo, 10, 2000ms}, {"10.0.0.3", 4 * Mo, 5000, 2000ms},
        {"10.0.0.4", 1 * Mo, 1, 9000ms}},
       "10.0.0.9", 1},
      {"within it, the slowest sender",
       {{"10.0.0.3", 4 * Mo, 90000, 3000ms}, {"10.0.0.3", 4 * Mo, 1000, 1000ms}, {"10.0.0.3", 4 * Mo, 30000, 3000ms}},
       "10.0.0.9", 1},
      {"equal pace: the oldest", {{"10.0.0.3", Mo, 1000, 1000ms}, {"10.0.0.3", Mo, 2000, 2000ms}}, "10.0.0.9", 1},
      {"too young to be pushed out", {{"10.0.0.3", 4 * Mo, 0, 499ms}, {"10.0.0.4", Mo, 0, 500ms}}, "10.0.0.9", 1},
      {"never the asking address's own", {{"10.0.0.9", 4 * Mo, 0, 9000ms}, {"10.0.0.4", Mo, 0, 600ms}}, "10.0.0.9", 1},
      {"no one to push out", {{"10.0.0.9", 4 * Mo, 0, 9000ms}, {"10.0.0.4", Mo, 0, 10ms}}, "10.0.0.9", std::nullopt},
      {"nothing held", {}, "10.0.0.9", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(detenteur_a_evincer(c.detenteurs, c.demandeur, age_min), c.attendu) << c.nom;
}

}  // namespace
}  // namespace kovali::equipe
