#pragma once
#include <string_view>

namespace kovali::equipe {

// Trims ASCII white space at both ends.
inline std::string_view rogner(std::string_view texte) {
  constexpr std::string_view blancs = " \t\r\n\f\v";
  const std::size_t debut = texte.find_first_not_of(blancs);
  if (debut == std::string_view::npos) return {};
  const std::size_t fin = texte.find_last_not_of(blancs);
  return texte.substr(debut, fin - debut + 1);
}

}  // namespace kovali::equipe
