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

std::optional<std::string> EcouteLocale::ouvrir(std::uint16_t port) {
  plateforme::DescripteurFichier s = plateforme::prise_tcp();
  if (!s.valide()) return message_port_indisponible(port, plateforme::derniere_erreur_reseau());
  constexpr std::uint32_t BOUCLE_LOCALE = 0x7F000001;  // 127.0.0.1
  if (const int erreur = plateforme::ecouter(s, BOUCLE_LOCALE, port, 64); erreur != 0) {
    return message_port_indisponible(port, erreur);
  }
  socket_ = std::move(s);
  return std::nullopt;
}

ServeurNavigateur::ServeurNavigateur(EcouteLocale ecoute, Aiguillage aiguillage)
    : ecoute_(std::move(ecoute)), aiguillage_(std::move(aiguillage)) {
  for (std::size_t i = 0; i < TAILLE_POOL; ++i) ouvriers_.emplace_back([this] { travailler(); });
}

ServeurNavigateur::~ServeurNavigateur() {
  {
    std::lock_guard verrou(verrou_);
    arret_ = true;
  }
  changement_.notify_all();
  for (auto& ouvrier : ouvriers_) ouvrier.join();
}

void ServeurNavigateur::servir() {
  for (;;) {
    {
      // Take a new connection only when a worker can have it soon.
      std::unique_lock verrou(verrou_);
      changement_.wait(verrou, [this] { return en_attente_.size() < TAILLE_POOL; });
    }
    plateforme::DescripteurFichier connexion = plateforme::accepter(ecoute_.prise(), false);
    if (!connexion.valide()) {
      const int erreur = plateforme::derniere_erreur_reseau();
      if (plateforme::erreur_interrompue(erreur) || plateforme::erreur_connexion_coupee(erreur) ||
          plateforme::erreur_descripteurs_epuises(erreur)) {
        continue;
      }
      return;
    }
    {
      std::lock_guard verrou(verrou_);
      en_attente_.push_back(std::move(connexion));
    }
    changement_.notify_all();
  }
}

void ServeurNavigateur::travailler() {
  for (;;) {
    plateforme::DescripteurFichier connexion;
    {
      std::unique_lock verrou(verrou_);
      changement_.wait(verrou, [this] { return arret_ || !en_attente_.empty(); });
      if (arret_) return;
      connexion = std::move(en_attente_.front());
      en_attente_.pop_front();
    }
    changement_.notify_all();
    servir_connexion(std::move(connexion));
  }
}

void ServeurNavigateur::servir_connexion(plateforme::DescripteurFichier connexion) const {
  plateforme::regler_delais(connexion.get(), DELAI_SOCKET_SECONDES * 1000);
  plateforme::sans_nagle(connexion.get());
  LecteurRequetes lecteur(connexion.get(), [this](const RequeteHttp& r) { return aiguillage_.taille_max_corps(r); });
  for (;;) {
    const auto lecture = lecteur.lire();
    if (!lecture.requete) {
      if (lecture.statut_erreur != 0) {
        ReponseHttp r;
        r.statut = lecture.statut_erreur;
        r.entetes = {{"Connection", "close"}};
        envoyer_tout(connexion.get(), r.serialiser());
      }
      return;
    }
    ReponseHttp reponse = aiguillage_.repondre(*lecture.requete);
    const bool garder = lecture.requete->garder_connexion();
    reponse.entetes.emplace_back("Connection", garder ? "keep-alive" : "close");
    if (!envoyer_tout(connexion.get(), reponse.serialiser()) || !garder) return;
  }
}

}  // namespace kovali::navigateur
