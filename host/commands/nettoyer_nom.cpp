#include "commands/nettoyer_nom.hpp"

namespace kovali {

namespace {

bool autorise(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

// Length of the UTF-8 sequence starting at `i`; a malformed byte counts as one character.
std::size_t longueur_caractere(std::string_view texte, std::size_t i) {
  const auto c = static_cast<unsigned char>(texte[i]);
  std::size_t longueur = 1;
  if (c >= 0xC2 && c <= 0xDF) longueur = 2;
  else if (c >= 0xE0 && c <= 0xEF) longueur = 3;
  else if (c >= 0xF0 && c <= 0xF4) longueur = 4;
  if (i + longueur > texte.size()) return 1;
  for (std::size_t k = 1; k < longueur; ++k) {
    if ((static_cast<unsigned char>(texte[i + k]) & 0xC0) != 0x80) return 1;
  }
  return longueur;
}

std::string_view rogner(std::string_view texte, char c) {
  while (!texte.empty() && texte.front() == c) texte.remove_prefix(1);
  while (!texte.empty() && texte.back() == c) texte.remove_suffix(1);
  return texte;
}

}  // namespace

std::string nettoyer_nom(std::string_view texte, std::string_view repli) {
  std::string remplace;
  remplace.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const auto c = static_cast<unsigned char>(texte[i]);
    if (autorise(c)) {
      remplace.push_back(static_cast<char>(c));
      ++i;
    } else {
      remplace.push_back('_');
      i += longueur_caractere(texte, i);
    }
  }
  // Only ASCII remains, so the space is the only white space left to trim.
  const std::string_view resultat = rogner(rogner(remplace, ' '), '.');
  if (resultat.empty() || resultat.find("..") != std::string_view::npos) return std::string(repli);
  return std::string(resultat);
}

}  // namespace kovali
