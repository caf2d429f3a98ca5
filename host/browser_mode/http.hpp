#pragma once
// The requests and answers of browser mode's bridge, on the host's one HTTP core.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "team_server/reponse_lan.hpp"
#include "team_server/requete_lan.hpp"

namespace kovali::navigateur {

inline constexpr std::size_t TAILLE_MAX_CORPS = 64 * 1024 * 1024;  // a large PDF in base64
// An authenticated call of the bridge that saves a file may carry a backup: its file grows by some
// seven bytes per byte of data, then by a third in base64. The cap is above the longest text the
// browser's engine can build (2^29 - 24 characters in Chromium's V8), so every file the
// interface manages to encode also reaches the disk.
inline constexpr std::size_t TAILLE_MAX_CORPS_PONT = 512 * 1024 * 1024;
inline constexpr std::size_t LONGUEUR_MAX_TEXTE_NAVIGATEUR = (std::size_t{1} << 29) - 24;
static_assert(TAILLE_MAX_CORPS_PONT >= LONGUEUR_MAX_TEXTE_NAVIGATEUR);

struct RequeteHttp {
  std::string methode;
  std::string cible;  // path and query, as sent
  std::string version;
  std::map<std::string, std::string> entetes;  // names in lower case
  std::string corps;

  std::string_view entete(std::string_view nom) const;
  std::string_view chemin() const;  // the target without its query
  std::optional<std::string> parametre(std::string_view nom) const;  // from the query, percent-decoded
  std::optional<std::string> cookie(std::string_view nom) const;
  bool garder_connexion() const;
};

struct ReponseHttp {
  int statut = 200;
  std::vector<std::pair<std::string, std::string>> entetes;
  std::string corps;
  bool sans_corps = false;  // HEAD: headers say the length, no body follows
};

// The bridge's view of a request read by the HTTP core: nothing when its head breaks the
// rules that matter here (a target not starting with "/", another version than HTTP/1.0 or
// 1.1, two Host or two Content-Length headers). The body is left to the caller to move in.
std::optional<RequeteHttp> requete_de(const equipe::LanRequest& lue);

// The answer on the HTTP core's writer (its one status table, "Connection: close").
equipe::ReponseLan en_reponse_lan(ReponseHttp reponse);

}  // namespace kovali::navigateur
