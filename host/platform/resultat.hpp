#pragma once
// How an operation of the host ends: its value, or the French message that tells the user why
// it failed. There is no conversion to bool: a caller says which side it reads (`ok()`), so an
// "is there an error?" test cannot be read as "did it work?".
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kovali {

struct Echec {
  std::string message;
};

template <typename T>
class [[nodiscard]] Resultat {
 public:
  Resultat(T valeur) : etat_(std::in_place_index<0>, std::move(valeur)) {}
  Resultat(Echec echec) : etat_(std::in_place_index<1>, std::move(echec)) {}

  bool ok() const { return etat_.index() == 0; }
  // Only when ok().
  T& valeur() & { return std::get<0>(etat_); }
  const T& valeur() const& { return std::get<0>(etat_); }
  T&& valeur() && { return std::get<0>(std::move(etat_)); }
  // Only when !ok().
  const std::string& erreur() const { return std::get<1>(etat_).message; }
  // The failure as it is, to pass up unchanged.
  Echec echec() const { return std::get<1>(etat_); }

 private:
  std::variant<T, Echec> etat_;
};

template <>
class [[nodiscard]] Resultat<void> {
 public:
  Resultat() = default;
  Resultat(Echec echec) : echec_(std::move(echec)) {}

  bool ok() const { return !echec_.has_value(); }
  const std::string& erreur() const { return echec_->message; }
  Echec echec() const { return *echec_; }

 private:
  std::optional<Echec> echec_;
};

}  // namespace kovali
