#pragma once
// The little HTTP/1.1 that browser mode needs: one request at a time per connection,
// Content-Length bodies only, keep-alive.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reseau.hpp"

namespace kovali::navigateur {

inline constexpr std::size_t TAILLE_MAX_ENTETES = 16 * 1024;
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

  std::string serialiser() const;
};

// Either a request, or the status to answer before closing (400, 413, 431, 501), or the end
// of the connection (nothing at all).
struct LectureRequete {
  std::optional<RequeteHttp> requete;
  int statut_erreur = 0;
};

// The largest body accepted for a request, decided from its headers before the body is read.
using LimiteCorps = std::function<std::size_t(const RequeteHttp&)>;

// Reads requests from one connected socket, keeping what follows a request for the next.
class LecteurRequetes {
 public:
  explicit LecteurRequetes(plateforme::DescripteurNatif fd,
                           LimiteCorps limite = [](const RequeteHttp&) { return TAILLE_MAX_CORPS; })
      : fd_(fd), limite_(std::move(limite)) {}
  LectureRequete lire();

 private:
  bool remplir();
  plateforme::DescripteurNatif fd_;
  LimiteCorps limite_;
  std::string tampon_;
};

// Parses the header block (request line and header lines, without the final blank line).
std::optional<RequeteHttp> analyser_entetes(std::string_view bloc);

bool envoyer_tout(plateforme::DescripteurNatif fd, std::string_view octets);

}  // namespace kovali::navigateur
