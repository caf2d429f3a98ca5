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

// The code point of a well-formed sequence of `longueur` bytes (overlong forms and surrogates
// included: they are refused by `lisible`).
char32_t point_de_code(std::string_view texte, std::size_t i, std::size_t longueur) {
  const auto octet = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(texte[i + k])); };
  if (longueur == 2) return ((octet(0) & 0x1F) << 6) | (octet(1) & 0x3F);
  if (longueur == 3) return ((octet(0) & 0x0F) << 12) | ((octet(1) & 0x3F) << 6) | (octet(2) & 0x3F);
  return ((octet(0) & 0x07) << 18) | ((octet(1) & 0x3F) << 12) | ((octet(2) & 0x3F) << 6) | (octet(3) & 0x3F);
}

// A character beyond ASCII a person can see and that no file system or viewer reads as something else.
bool lisible(char32_t c, std::size_t longueur) {
  const bool forme_courte = (longueur == 2 && c >= 0x80) || (longueur == 3 && c >= 0x800) || (longueur == 4 && c >= 0x10000);
  if (!forme_courte || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  if (c <= 0x9F || c == 0xAD) return false;                          // C1 controls, soft hyphen
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E)) return false;  // invisible, direction
  if ((c >= 0x2060 && c <= 0x206F) || c == 0xFEFF) return false;      // invisible, direction, byte-order mark
  if ((c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
  if (c >= 0xE0000 && c <= 0xE007F) return false;                     // tags
  // Look-alikes of / \ : * ? " < > | that a conversion to a code page can turn back into them.
  switch (c) {
    case 0x2044: case 0x2215: case 0x2216: case 0x29F5: case 0x29F8: case 0x29F9: case 0xFE68:
    case 0xFF0F: case 0xFF3C: case 0xFF1A: case 0xFE55: case 0xFF0A: case 0xFF1F: case 0xFF02:
    case 0xFF1C: case 0xFF1E: case 0xFF5C: case 0x2236: case 0xA789:
      return false;
    default:
      return true;
  }
}

bool autorise_lisible(unsigned char c) { return autorise(c) || c == '\'' || c == '(' || c == ')' || c == ',' || c == '+' || c == '&'; }

bool nom_de_peripherique(std::string_view nom) {
  const std::string_view souche = nom.substr(0, nom.find('.'));
  std::string majuscules;
  for (char c : souche) majuscules.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  while (!majuscules.empty() && majuscules.back() == ' ') majuscules.pop_back();
  for (std::string_view reserve : {"CON", "PRN", "AUX", "NUL"}) {
    if (majuscules == reserve) return true;
  }
  return majuscules.size() == 4 && (majuscules.starts_with("COM") || majuscules.starts_with("LPT")) &&
         majuscules[3] >= '0' && majuscules[3] <= '9';
}

// The start of the character that holds byte `i` (continuation bytes belong to the one before).
std::size_t debut_caractere(std::string_view texte, std::size_t i) {
  while (i > 0 && (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80) --i;
  return i;
}

std::string_view rogner(std::string_view texte, char c) {
  while (!texte.empty() && texte.front() == c) texte.remove_prefix(1);
  while (!texte.empty() && texte.back() == c) texte.remove_suffix(1);
  return texte;
}

// Spaces and dots at either end, in any order: Windows drops them, and a leading dot hides a file.
std::string_view rogner_bords(std::string_view texte) {
  while (!texte.empty() && (texte.front() == ' ' || texte.front() == '.')) texte.remove_prefix(1);
  while (!texte.empty() && (texte.back() == ' ' || texte.back() == '.')) texte.remove_suffix(1);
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

std::string nettoyer_nom_fichier(std::string_view texte, std::string_view repli) {
  std::string remplace;
  remplace.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const auto c = static_cast<unsigned char>(texte[i]);
    const std::size_t longueur = longueur_caractere(texte, i);
    if (c < 0x80 ? autorise_lisible(c) : longueur > 1 && lisible(point_de_code(texte, i, longueur), longueur)) {
      remplace.append(texte.substr(i, longueur));
    } else {
      remplace.push_back('_');
    }
    i += longueur;
  }
  std::string resultat(rogner_bords(remplace));
  if (resultat.size() > LONGUEUR_MAX_NOM_FICHIER) {
    const std::size_t point = resultat.rfind('.');
    const std::size_t extension = point != std::string::npos && resultat.size() - point <= 16 ? resultat.size() - point : 0;
    const std::size_t coupe = debut_caractere(resultat, LONGUEUR_MAX_NOM_FICHIER - extension);
    resultat = std::string(rogner_bords(std::string_view(resultat).substr(0, coupe))) + resultat.substr(resultat.size() - extension);
  }
  if (resultat.empty() || resultat.find("..") != std::string::npos) return std::string(repli);
  if (nom_de_peripherique(resultat)) resultat.insert(0, "_");
  return resultat;
}

}  // namespace kovali
