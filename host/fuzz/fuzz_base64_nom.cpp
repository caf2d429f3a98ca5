// libFuzzer target: the base64 decoder and the file-name cleaning rules, checked against the
// properties the file commands rely on, not only for crashes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/base64.hpp"
#include "commands/nettoyer_nom.hpp"

namespace {

void exiger(bool condition) {
  if (!condition) __builtin_trap();
}

std::string encoder(std::string_view octets) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string texte;
  std::uint32_t accumulateur = 0;
  int bits = 0;
  for (unsigned char c : octets) {
    accumulateur = (accumulateur << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      texte.push_back(alphabet[(accumulateur >> bits) & 63]);
    }
  }
  if (bits > 0) texte.push_back(alphabet[(accumulateur << (6 - bits)) & 63]);
  while (texte.size() % 4 != 0) texte.push_back('=');
  return texte;
}

bool caractere_permis(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

// A readable file name: well-formed UTF-8 in its shortest form, no control, no separator or
// character Windows forbids, nothing invisible or direction-changing.
void exiger_nom_lisible(std::string_view nom) {
  exiger(!nom.empty() && nom.find("..") == std::string_view::npos);
  exiger(nom.front() != '.' && nom.front() != ' ' && nom.back() != '.' && nom.back() != ' ');
  exiger(nom.size() <= kovali::LONGUEUR_MAX_NOM_FICHIER + 1);
  for (std::size_t i = 0; i < nom.size();) {
    const auto c = static_cast<unsigned char>(nom[i]);
    if (c < 0x80) {
      exiger(c >= 0x20 && c != 0x7F && std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) == std::string_view::npos);
      ++i;
      continue;
    }
    const std::size_t longueur = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    exiger(c >= 0xC2 && c <= 0xF4 && i + longueur <= nom.size());
    char32_t point = c & (longueur == 2 ? 0x1F : longueur == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < longueur; ++k) {
      const auto suite = static_cast<unsigned char>(nom[i + k]);
      exiger((suite & 0xC0) == 0x80);
      point = (point << 6) | (suite & 0x3F);
    }
    exiger((longueur == 2 || (longueur == 3 && point >= 0x800) || (longueur == 4 && point >= 0x10000)) && point <= 0x10FFFF);
    exiger(point > 0x9F && !(point >= 0xD800 && point <= 0xDFFF) && !(point >= 0x200B && point <= 0x200F) &&
           !(point >= 0x202A && point <= 0x202E) && !(point >= 0x2066 && point <= 0x2069) && point != 0xFEFF &&
           point != 0xFF0F && point != 0xFF3C);
    i += longueur;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);

  // Any text: a failure, or at most 3 bytes per 4 characters read.
  if (const auto octets = kovali::decoder_base64(texte)) exiger(octets->size() <= texte.size() * 3 / 4);
  // Any bytes, encoded then decoded with white space slipped in, come back unchanged.
  std::string encode = encoder(texte);
  if (!encode.empty()) encode.insert(encode.size() / 2, " \r\n\t");
  exiger(kovali::decoder_base64(encode) == std::string(texte));

  const std::string nom = kovali::nettoyer_nom(texte, "document-kovali.pdf");
  exiger(!nom.empty() && nom.find("..") == std::string::npos && nom.front() != '.' && nom.back() != '.');
  for (char c : nom) exiger(caractere_permis(c));
  exiger_nom_lisible(kovali::nettoyer_nom_fichier(texte, "document-kovali.pdf"));
  return 0;
}
