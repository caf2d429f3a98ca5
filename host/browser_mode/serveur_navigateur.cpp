#include "browser_mode/serveur_navigateur.hpp"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace kovali::navigateur {

std::string message_port_indisponible(std::uint16_t port, int numero_erreur) {
  const std::string adresse = "127.0.0.1:" + std::to_string(port);
  if (numero_erreur == EADDRINUSE) {
    return "Le port " + std::to_string(port) + " est déjà utilisé (" + adresse +
           ") : KOVALI est peut-être déjà ouvert dans une autre fenêtre. Utilisez cette instance, "
           "ou fermez le programme qui occupe ce port.";
  }
  return "Impossible d'écouter sur " + adresse + " : " + std::strerror(numero_erreur);
}

std::optional<std::string> EcouteLocale::ouvrir(std::uint16_t port) {
  plateforme::DescripteurFichier s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valide()) return message_port_indisponible(port, errno);
  // Lets a restart reuse a port left in TIME_WAIT; on Linux it never lets two listeners share it.
  const int oui = 1;
  ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s.get(), reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0 || ::listen(s.get(), 64) != 0) {
    return message_port_indisponible(port, errno);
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
    plateforme::DescripteurFichier connexion(::accept4(ecoute_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connexion.valide()) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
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
  const timeval delai{DELAI_SOCKET_SECONDES, 0};
  ::setsockopt(connexion.get(), SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
  ::setsockopt(connexion.get(), SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
  const int oui = 1;
  ::setsockopt(connexion.get(), IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui);
  LecteurRequetes lecteur(connexion.get());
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
