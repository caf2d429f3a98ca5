// libFuzzer target: the base64 decoder and the file-name cleaning rule, checked against the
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
  return 0;
}
