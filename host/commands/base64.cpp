#include "commands/base64.hpp"

namespace kovali {

namespace {

int valeur(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool espace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

std::optional<std::string> decoder_base64(std::string_view texte) {
  std::string octets;
  octets.reserve(texte.size() / 4 * 3 + 2);
  std::uint32_t accumulateur = 0;
  int bits = 0;
  for (char c : texte) {
    if (espace(c)) continue;
    if (c == '=') break;
    const int v = valeur(c);
    if (v < 0) return std::nullopt;
    accumulateur = ((accumulateur << 6) | static_cast<std::uint32_t>(v)) & 0xFFFFFFu;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      octets.push_back(static_cast<char>((accumulateur >> bits) & 0xFF));
    }
  }
  return octets;
}

}  // namespace kovali
