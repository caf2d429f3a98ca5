#pragma once
// What browser mode answers to one request: the embedded interface (with the bridge script in
// its HTML) and POST /__hote/invoke, guarded by the Host check, the origin check and the token.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/interface_embarquee.hpp"
#include "browser_mode/http.hpp"
#include "commands/table_commandes.hpp"

namespace kovali::navigateur {

inline constexpr std::string_view CHEMIN_PONT = "/__hote/invoke";
// The one command whose body may exceed TAILLE_MAX_CORPS: saving a file (a backup).
inline constexpr std::string_view COMMANDE_GROS_CORPS = "enregistrer_fichier_local";

struct ParametresAiguillage {
  std::uint16_t port;
  std::string jeton;
  ResolveurInterface interface;  // the embedded interface, or a test's
  const commandes::TableCommandes* commandes;
  WifiRuntime* runtime;
};

class Aiguillage {
 public:
  explicit Aiguillage(ParametresAiguillage parametres);
  ReponseHttp repondre(const RequeteHttp& requete) const;
  std::string nom_cookie() const;
  // From the headers alone, before anything is kept for the body: only an authenticated call of
  // the bridge may send one (any other request is refused from its headers, or takes none).
  std::size_t taille_max_corps(const RequeteHttp& requete) const;
  // The head alone, before anything is kept for its body: the answer to give at once (a
  // refusal, or the answer of a request whose body is not wanted), or the body's length to read.
  std::variant<ReponseHttp, std::size_t> examiner(const RequeteHttp& tete) const;

 private:
  ReponseHttp servir_interface(const RequeteHttp& requete) const;
  ReponseHttp invoquer(const RequeteHttp& requete) const;
  bool hote_accepte(std::string_view hote) const;
  bool origine_acceptee(const RequeteHttp& requete) const;
  bool authentifiee(const RequeteHttp& requete) const;

  ParametresAiguillage p_;
};

// The body of a file save, parsed with its long base64 text taken out of it: the JSON parser would
// copy a backup's tens of megabytes one character at a time. Only the bridge's own layout is read
// this way (the key once, right after "{" or ",", a value of base64 characters alone); any other
// body gives nothing, and the ordinary parse then decides.
std::optional<nlohmann::json> analyser_sans_contenu(std::string_view corps);

// The script that gives the served page window.__KOVALI_HOTE__, inserted at the top of <head>.
std::string inserer_script_pont(std::string html);

}  // namespace kovali::navigateur
