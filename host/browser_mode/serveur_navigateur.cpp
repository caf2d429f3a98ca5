#include "browser_mode/serveur_navigateur.hpp"

namespace kovali::navigateur {

std::string message_port_indisponible(std::uint16_t port, int numero_erreur) {
  const std::string adresse = "127.0.0.1:" + std::to_string(port);
  if (plateforme::erreur_adresse_utilisee(numero_erreur)) {
    return "Le port " + std::to_string(port) + " est déjà utilisé (" + adresse +
           ") : KOVALI est peut-être déjà ouvert dans une autre fenêtre. Utilisez cette instance, "
           "ou fermez le programme qui occupe ce port.";
  }
  return "Impossible d'écouter sur " + adresse + " : " + plateforme::description_erreur_reseau(numero_erreur);
}

Resultat<void> EcouteLocale::ouvrir(std::uint16_t port) {
  plateforme::DescripteurFichier s = plateforme::prise_tcp();
  if (!s.valide()) return Echec{message_port_indisponible(port, plateforme::derniere_erreur_reseau())};
  constexpr std::uint32_t BOUCLE_LOCALE = 0x7F000001;  // 127.0.0.1
  if (const int erreur = plateforme::ecouter(s, BOUCLE_LOCALE, port, 64); erreur != 0) {
    return Echec{message_port_indisponible(port, erreur)};
  }
  if (!plateforme::rendre_non_bloquante(s.get(), true)) {
    return Echec{message_port_indisponible(port, plateforme::derniere_erreur_reseau())};
  }
  socket_ = std::move(s);
  return {};
}

equipe::TableRoutes table_pont(std::shared_ptr<const Aiguillage> aiguillage) {
  auto mal_formee = [] {
    ReponseHttp r;
    r.statut = 400;
    return en_reponse_lan(std::move(r));
  };
  equipe::TableRoutes table;
  table.examiner = [aiguillage, mal_formee](const equipe::LanRequest& tete) -> std::variant<equipe::ReponseLan, std::size_t> {
    const auto requete = requete_de(tete);
    if (!requete) return mal_formee();
    auto examen = aiguillage->examiner(*requete);
    if (auto* immediate = std::get_if<ReponseHttp>(&examen)) return en_reponse_lan(std::move(*immediate));
    return std::get<std::size_t>(examen);
  };
  table.repondre = [aiguillage, mal_formee](equipe::LanRequest lue) {
    auto requete = requete_de(lue);
    if (!requete) return mal_formee();
    requete->corps = std::move(lue.body);
    return en_reponse_lan(aiguillage->repondre(*requete));
  };
  return table;
}

equipe::ReglagesEcoute reglages_pont() {
  equipe::ReglagesEcoute reglages;
  reglages.connexions_max = 128;
  reglages.connexions_par_adresse = 128;
  reglages.reserve_descripteurs = 0;  // the cap above is far below any open-file limit
  reglages.corps = {.total = 2 * TAILLE_MAX_CORPS_PONT, .reserve_petits = 0, .part_adresse = 2 * TAILLE_MAX_CORPS_PONT};
  return reglages;
}

}  // namespace kovali::navigateur
