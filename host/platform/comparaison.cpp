#include "platform/comparaison.hpp"

#include <cstddef>

namespace kovali::plateforme {

bool egal_temps_constant(std::string_view a, std::string_view b) {
  const std::size_t longueur = a.size() > b.size() ? a.size() : b.size();
  unsigned difference = a.size() == b.size() ? 0U : 1U;
  for (std::size_t i = 0; i < longueur; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

}  // namespace kovali::plateforme
