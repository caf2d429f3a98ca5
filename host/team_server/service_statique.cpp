#include "team_server/service_statique.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/texte.hpp"
#include "app/type_media.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view PAGE = "index.html";
constexpr std::string_view DOSSIER_REPLI = "../dist";

bool est_html(std::string_view type_media) { return type_media.starts_with("text/html"); }

// Every copy of the page a phone gets carries the marker, whatever path reached it.
ReponseLan page_marquee(std::string_view page) {
  std::string texte = utf8_remplace(page);
  static constexpr std::string_view FIN_TETE = "</head>";
  if (texte.find(FIN_TETE) == std::string::npos) {
    texte.insert(0, MARQUEUR_PAGE);
  } else {
    std::string marque;
    marque.reserve(texte.size() + MARQUEUR_PAGE.size());
    std::size_t debut = 0;
    for (std::size_t trouve; (trouve = texte.find(FIN_TETE, debut)) != std::string::npos; debut = trouve + FIN_TETE.size()) {
      marque.append(texte, debut, trouve - debut);
      marque += MARQUEUR_PAGE;
      marque += FIN_TETE;
    }
    marque.append(texte, debut);
    texte = std::move(marque);
  }
  return {200, std::string(TYPE_HTML), std::move(texte)};
}

ReponseLan servir_page(const ResolveurInterface& interface) {
  const auto page = interface ? interface(PAGE) : std::nullopt;
  if (!page) return reponse_texte(404, "index.html introuvable");
  return page_marquee(*page->corps);
}

ReponseLan servir_fichier(FichierInterface fichier, std::string_view accept_encoding) {
  ReponseLan reponse(200, std::move(fichier.type_media), {});
  if (!fichier.brotli.empty() && codage_accepte(accept_encoding, "br")) {
    reponse.entetes = "Content-Encoding: br\r\nVary: Accept-Encoding\r\n";
    reponse.partager(nullptr, fichier.brotli);  // the executable's own data
  } else {
    const std::string_view octets = *fichier.corps;
    reponse.partager(std::move(fichier.corps), octets);
  }
  return reponse;
}

bool est_route_de_page(std::string_view chemin) {
  static constexpr std::string_view REJOINDRE = "/rejoindre-equipe";
  if (chemin == "/" || chemin == REJOINDRE) return true;
  if (chemin.starts_with(REJOINDRE) && chemin.size() > REJOINDRE.size() && chemin[REJOINDRE.size()] == '/') return true;
  const std::size_t barre = chemin.rfind('/');
  const std::string_view dernier = barre == std::string_view::npos ? chemin : chemin.substr(barre + 1);
  return dernier.find('.') == std::string_view::npos;
}

}  // namespace

ReponseLan servir_statique(const ResolveurInterface& interface, std::string_view chemin,
                           std::string_view accept_encoding) {
  if (est_route_de_page(chemin)) return servir_page(interface);
  std::string_view fichier = chemin;
  while (!fichier.empty() && fichier.front() == '/') fichier.remove_prefix(1);
  if (fichier.find("..") != std::string_view::npos) return reponse_texte(404, "Not Found");
  if (interface) {
    if (auto trouve = interface(std::string("/") + std::string(fichier))) {
      if (est_html(trouve->type_media)) return page_marquee(*trouve->corps);
      return servir_fichier(std::move(*trouve), accept_encoding);
    }
  }
  const std::filesystem::path repli = std::filesystem::path(DOSSIER_REPLI) / std::string(fichier);
  std::error_code erreur;
  if (!std::filesystem::is_regular_file(repli, erreur)) return reponse_texte(404, "Not Found");
  std::ifstream flux(repli, std::ios::binary);
  if (!flux) return reponse_texte(404, "Not Found");
  std::ostringstream contenu;
  contenu << flux.rdbuf();
  const std::string_view type = type_media_par_extension(fichier);
  if (est_html(type)) return page_marquee(contenu.str());
  return {200, std::string(type), contenu.str()};
}

}  // namespace kovali::equipe
