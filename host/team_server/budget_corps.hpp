#pragma once
// Bytes of request bodies being received, shared by every connection of the listener: a total,
// a share per address, and a reserve that only small bodies (a join, a sign-in, a save) may
// use, so that large bodies held open by one device never keep the phones' requests out.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovali::equipe {

inline constexpr std::size_t PETIT_CORPS = 64U << 10;

struct ReglagesCorps {
  std::size_t total = 64U << 20;
  std::size_t reserve_petits = 8U << 20;  // never taken by a body larger than PETIT_CORPS
  std::size_t part_adresse = 16U << 20;   // what one address may hold at once
};

class BudgetCorps {
 public:
  enum class Prise { accordee, adresse_pleine, budget_plein };

  explicit BudgetCorps(ReglagesCorps reglages) : reglages_(reglages) {}
  Prise prendre(std::string_view adresse, std::size_t octets);
  void rendre(std::string_view adresse, std::size_t octets);
  std::size_t tenu_par(std::string_view adresse);

 private:
  std::mutex mutex_;
  ReglagesCorps reglages_;
  std::size_t tenus_ = 0;
  std::size_t tenus_gros_ = 0;
  std::map<std::string, std::size_t, std::less<>> par_adresse_;
};

// A share of the budget, given back when the request is answered or dropped.
class ReservationCorps {
 public:
  ReservationCorps() = default;
  ReservationCorps(std::shared_ptr<BudgetCorps> budget, std::string adresse, std::size_t octets)
      : budget_(std::move(budget)), adresse_(std::move(adresse)), octets_(octets) {}
  ReservationCorps(ReservationCorps&& autre) noexcept;
  ReservationCorps& operator=(ReservationCorps&& autre) noexcept;
  ~ReservationCorps() { liberer(); }
  std::size_t octets() const { return octets_; }

 private:
  void liberer();
  std::shared_ptr<BudgetCorps> budget_;
  std::string adresse_;
  std::size_t octets_ = 0;
};

// A connection receiving a body, as the choice of whom to push out sees it.
struct DetenteurCorps {
  std::string_view adresse;
  std::size_t reserves = 0;  // bytes taken from the budget
  std::size_t recus = 0;     // bytes of the body received so far
  std::chrono::milliseconds age{0};  // since its body's size was known
};

// Under pressure, who goes first: among holders old enough and from another address than the
// one asking, the busiest address (most bytes held), and within it the slowest sender (fewest
// bytes per second), the oldest when equal. Nothing when no holder may be pushed out.
std::optional<std::size_t> detenteur_a_evincer(std::span<const DetenteurCorps> detenteurs, std::string_view demandeur,
                                               std::chrono::milliseconds age_min);

}  // namespace kovali::equipe
