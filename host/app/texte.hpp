#pragma once
// Small text helpers shared by the host's servers, the asset resolution and the window.
#include <string>
#include <string_view>

namespace kovali {

// Trims ASCII white space at both ends.
inline std::string_view rogner(std::string_view texte) {
  constexpr std::string_view blancs = " \t\r\n\f\v";
  const std::size_t debut = texte.find_first_not_of(blancs);
  if (debut == std::string_view::npos) return {};
  const std::size_t fin = texte.find_last_not_of(blancs);
  return texte.substr(debut, fin - debut + 1);
}

inline std::string minuscules_ascii(std::string_view texte) {
  std::string resultat(texte);
  for (char& c : resultat) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return resultat;
}

// Calls `f` with each comma-separated element, trimmed, empty ones skipped.
template <typename Fonction>
void pour_chaque_element(std::string_view liste, Fonction&& f) {
  while (true) {
    const std::size_t virgule = liste.find(',');
    const std::string_view element = rogner(liste.substr(0, virgule));
    if (!element.empty()) f(element);
    if (virgule == std::string_view::npos) return;
    liste.remove_prefix(virgule + 1);
  }
}

// Replaces every invalid UTF-8 sequence by U+FFFD.
std::string utf8_remplace(std::string_view octets);

// What "+" means in the decoded text: a space in query values and in the team server's
// paths, itself in a URL path of the interface.
enum class Plus { espace, litteral };

// "%XY" becomes the byte, a malformed escape is copied as it stands, the bytes are read as
// UTF-8 with invalid sequences replaced. The one decoder of the host: every path or value is
// decoded once, where it enters.
std::string decoder_pourcent(std::string_view texte, Plus plus);

}  // namespace kovali
