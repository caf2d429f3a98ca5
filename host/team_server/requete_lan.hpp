#pragma once
// Reading one request of the team server: the head with its limits, the few headers used,
// then the body up to Content-Length.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/texte.hpp"

namespace kovali::equipe {

inline constexpr std::size_t TAILLE_MORCEAU = 4096;
inline constexpr std::size_t TETE_MAX = 65535;
inline constexpr std::size_t CORPS_MAX = 4194304;

struct LanRequest {
  std::string method;
  std::string path;   // before the first "?", percent-decoded
  std::string query;  // after the first "?", raw
  std::string token;  // bearer token, or empty
  std::string body;
  // Headers present in the request, as sent (trimmed).
  std::optional<std::string> if_none_match;
  std::optional<std::string> accept_encoding;
  std::optional<std::string> host;
  std::string adresse;  // the peer's address, set by the listener
  // The target as sent, the version, and every header line (name in lower case, value
  // trimmed), for a route table that reads more than the fields above.
  std::string cible;
  std::string version;
  std::vector<std::pair<std::string, std::string>> entetes;
};

// Head fields, before the body is read.
struct TeteLan {
  LanRequest requete;
  std::size_t content_length = 0;
};

// Optional "+" then decimal digits; anything else or an overflow counts as 0; capped.
std::size_t lire_content_length(std::string_view valeur);
// The token after "Bearer " or "bearer ", trimmed; nothing when the value has another form.
std::optional<std::string> lire_bearer(std::string_view valeur);

// Parses a complete head (up to and including the blank line). Nothing when the request line
// has fewer than two tokens.
std::optional<TeteLan> analyser_tete(std::string_view tete);

// One request being received, fed with the bytes as they arrive (used by the listener's
// loop and by the blocking reader below, so both follow the same limits).
class LectureRequete {
 public:
  enum class Avancee { continuer, prete, abandon };

  Avancee recevoir(std::string_view octets);
  // The peer closed, a read failed or timed out: a short body is processed as received,
  // an incomplete head is given up.
  Avancee fin_de_flux() const { return tete_ ? Avancee::prete : Avancee::abandon; }
  // Only once `prete`.
  LanRequest prendre();
  // The body's announced size once the head is read; nothing before.
  std::optional<std::size_t> corps_attendu() const {
    return tete_ ? std::optional<std::size_t>(tete_->content_length) : std::nullopt;
  }
  // The head's fields once it is read (its body still to come); nothing before.
  const LanRequest* tete() const { return tete_ ? &tete_->requete : nullptr; }
  // The route table decides the body's length from the head (only once the head is read).
  void attendre_corps(std::size_t octets) { tete_->content_length = octets; }
  bool complete() const { return tete_ && tampon_.size() >= tete_->content_length; }

 private:
  std::string tampon_;
  std::optional<TeteLan> tete_;
  std::size_t taille_tete_ = 0;
};

// Reads up to `destination.size()` bytes; returns the count, 0 when the peer closed,
// a negative value on failure or timeout.
using LecteurOctets = std::function<long(std::span<char> destination)>;

// Reads and parses one request. Nothing means: close without answering.
std::optional<LanRequest> lire_requete(const LecteurOctets& lire);

}  // namespace kovali::equipe
