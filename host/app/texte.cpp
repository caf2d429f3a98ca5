#include "app/texte.hpp"

namespace kovali {

namespace {

int valeur_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string utf8_remplace(std::string_view octets) {
  static constexpr std::string_view REMPLACEMENT = "\xEF\xBF\xBD";
  std::string sortie;
  sortie.reserve(octets.size());
  std::size_t i = 0;
  const std::size_t n = octets.size();
  auto octet = [&](std::size_t k) { return static_cast<unsigned char>(octets[k]); };
  while (i < n) {
    const unsigned char c = octet(i);
    if (c < 0x80) {
      sortie.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t longueur = 0;
    unsigned char bas = 0x80, haut = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      longueur = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      longueur = 3;
      if (c == 0xE0) bas = 0xA0;
      if (c == 0xED) haut = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      longueur = 4;
      if (c == 0xF0) bas = 0x90;
      if (c == 0xF4) haut = 0x8F;
    } else {
      sortie += REMPLACEMENT;
      ++i;
      continue;
    }
    // The maximal valid prefix of a sequence is replaced by one U+FFFD.
    std::size_t k = 1;
    while (k < longueur && i + k < n) {
      const unsigned char suite = octet(i + k);
      const unsigned char min = (k == 1) ? bas : 0x80;
      const unsigned char max = (k == 1) ? haut : 0xBF;
      if (suite < min || suite > max) break;
      ++k;
    }
    if (k == longueur) {
      sortie.append(octets.substr(i, longueur));
    } else {
      sortie += REMPLACEMENT;
    }
    i += k;
  }
  return sortie;
}

std::string decoder_pourcent(std::string_view texte, Plus plus) {
  std::string octets;
  octets.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const char c = texte[i];
    if (c == '%' && i + 2 < texte.size()) {
      const int fort = valeur_hex(texte[i + 1]);
      const int faible = valeur_hex(texte[i + 2]);
      if (fort >= 0 && faible >= 0) {
        octets.push_back(static_cast<char>(fort * 16 + faible));
        i += 2;
        continue;
      }
    }
    octets.push_back(c == '+' && plus == Plus::espace ? ' ' : c);
  }
  return utf8_remplace(octets);
}

}  // namespace kovali
