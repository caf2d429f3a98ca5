#pragma once
// Failed sign-in, join and salt attempts, counted per client address and per account: after a
// few free attempts each failure locks the key for a doubling delay. In memory, bounded.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kovali::equipe {

struct ReglagesLimiteur {
  std::uint32_t essais_libres = 5;
  std::uint64_t attente_initiale_ms = 1000;
  std::uint64_t attente_max_ms = 15 * 60 * 1000;
  std::uint64_t oubli_ms = 15 * 60 * 1000;  // a key idle this long and not locked is forgotten
  std::size_t entrees_max = 4096;
};

// An account's failures, counted over every address, slow its sign-in for everyone but never
// lock it: the lock falls on the guessing address (its own key), not on the account's owner.
inline constexpr ReglagesLimiteur REGLAGES_COMPTES{.attente_max_ms = 2000};

// A key holds at most this many bytes: a 4 MB identifier is kept as its start and a digest.
inline constexpr std::size_t CLE_MAX_OCTETS = 96;
std::string cle_bornee(std::string_view cle);

// "Trop de tentatives …" with the wait rounded up to whole seconds.
std::string message_trop_de_tentatives(std::uint64_t attente_ms);

class LimiteurEssais {
 public:
  explicit LimiteurEssais(ReglagesLimiteur reglages = {}) : reglages_(reglages) {}

  // The wait left before `cle` may try again, or nothing.
  std::optional<std::uint64_t> attente(std::string_view cle, std::uint64_t maintenant);
  void echec(std::string_view cle, std::uint64_t maintenant);
  // A success forgets the key's failures.
  void succes(std::string_view cle);
  std::size_t taille();

  // Where keys go once the table is full: they share one count, so a flood of new
  // addresses is throttled as one.
  static constexpr std::string_view CLE_DEBORDEMENT = "*";

 private:
  struct Entree {
    std::uint32_t echecs = 0;
    std::uint64_t bloque_jusqua = 0;
    std::uint64_t dernier = 0;
  };
  std::string cle_retenue(std::string_view cle, std::uint64_t maintenant);
  void oublier_les_anciennes(std::uint64_t maintenant);

  ReglagesLimiteur reglages_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entree> entrees_;
};

}  // namespace kovali::equipe
