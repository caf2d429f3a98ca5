#include "team_server/ecouteur.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include <chrono>

namespace kovali::equipe {

namespace {

using Horloge = std::chrono::steady_clock;
constexpr int PAUSE_ACCEPT_MS = 30;
constexpr int PAUSE_ECHEC_ACCEPT_MS = 60;

std::string description_systeme(int erreur) { return std::strerror(erreur); }

sockaddr_in adresse_ipv4(std::uint32_t ip_hote, std::uint16_t port) {
  sockaddr_in adresse{};
  adresse.sin_family = AF_INET;
  adresse.sin_port = htons(port);
  adresse.sin_addr.s_addr = htonl(ip_hote);
  return adresse;
}

// One listening attempt; the errno of the failed step otherwise.
std::variant<Prise, int> ecouter_sur(std::uint16_t port) {
  Prise prise(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!prise.valide()) return errno;
  const int oui = 1;
  // Lets a restart reuse the port while old connections linger in TIME_WAIT.
  ::setsockopt(prise.get(), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
  const sockaddr_in adresse = adresse_ipv4(INADDR_ANY, port);
  if (::bind(prise.get(), reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0) return errno;
  if (::listen(prise.get(), SOMAXCONN) != 0) return errno;
  return prise;
}

// The request being read on one connection.
struct Connexion {
  Prise prise;
  LectureRequete lecture;
  Horloge::time_point derniere_activite;
};

using Avancee = LectureRequete::Avancee;

void regler_delais(int fd, int delai_ms) {
  timeval delai{};
  delai.tv_sec = delai_ms / 1000;
  delai.tv_usec = (delai_ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &delai, sizeof delai);
}

void envoyer_tout(int fd, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t n = ::send(fd, octets.data(), octets.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // write failures are ignored
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Answers complete requests; its queue never holds more than the loop's connection bound.
class PoolReponses {
 public:
  PoolReponses(std::size_t fils, ContexteServeur contexte, int delai_ms, std::atomic<std::size_t>& ouvertes)
      : contexte_(std::move(contexte)), delai_ms_(delai_ms), ouvertes_(ouvertes) {
    for (std::size_t i = 0; i < fils; ++i) fils_.emplace_back([this] { travailler(); });
  }
  ~PoolReponses() {
    {
      std::lock_guard verrou(mutex_);
      fin_ = true;
    }
    signal_.notify_all();
    for (auto& fil : fils_) fil.join();
  }
  PoolReponses(const PoolReponses&) = delete;
  PoolReponses& operator=(const PoolReponses&) = delete;

  void confier(Prise prise, LanRequest requete) {
    {
      std::lock_guard verrou(mutex_);
      travaux_.emplace_back(std::move(prise), std::move(requete));
    }
    signal_.notify_one();
  }

 private:
  void travailler() {
    while (true) {
      std::pair<Prise, LanRequest> travail;
      {
        std::unique_lock verrou(mutex_);
        signal_.wait(verrou, [this] { return fin_ || !travaux_.empty(); });
        if (travaux_.empty()) return;  // asked to end and nothing left to answer
        travail = std::move(travaux_.front());
        travaux_.pop_front();
      }
      repondre_sur(travail.first, travail.second);
      travail.first.fermer();
      ouvertes_.fetch_sub(1);
    }
  }

  void repondre_sur(const Prise& prise, const LanRequest& requete) {
    const ReponseLan reponse = repondre(contexte_, requete);
    const int fd = prise.get();
    const int drapeaux = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, drapeaux & ~O_NONBLOCK);
    regler_delais(fd, delai_ms_);
    envoyer_tout(fd, tete_reponse(reponse));
    envoyer_tout(fd, reponse.corps);
    ::shutdown(fd, SHUT_WR);
  }

  ContexteServeur contexte_;
  int delai_ms_;
  std::atomic<std::size_t>& ouvertes_;
  std::mutex mutex_;
  std::condition_variable signal_;
  std::deque<std::pair<Prise, LanRequest>> travaux_;
  bool fin_ = false;
  std::vector<std::thread> fils_;
};

class Boucle {
 public:
  Boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, ContexteServeur contexte, ReglagesEcoute reglages)
      : ecoute_(std::move(ecoute)),
        running_(std::move(running)),
        reglages_(reglages),
        epoll_(::epoll_create1(EPOLL_CLOEXEC)),
        pool_(reglages.fils, std::move(contexte), reglages.delai_lecture_ms, ouvertes_) {}

  void executer() {
    if (!epoll_.valide()) {
      attendre_sans_epoll();
      return;
    }
    armer_ecoute(true);
    std::vector<epoll_event> evenements(256);
    while (running_->load()) {
      if (!ecoute_armee_ && ouvertes_.load() < reglages_.connexions_max) armer_ecoute(true);
      const int n = ::epoll_wait(epoll_.get(), evenements.data(), static_cast<int>(evenements.size()), PAUSE_ACCEPT_MS);
      for (int i = 0; i < n; ++i) {
        const int fd = evenements[static_cast<std::size_t>(i)].data.fd;
        if (fd == ecoute_.get()) accepter();
        else lire(fd);
      }
      couper_inactives();
    }
    // Requests still being read get no answer; those in the pool are finished by its destructor.
    connexions_.clear();
    ecoute_.fermer();
  }

 private:
  void attendre_sans_epoll() {
    while (running_->load()) std::this_thread::sleep_for(std::chrono::milliseconds(PAUSE_ACCEPT_MS));
  }

  void armer_ecoute(bool armer) {
    epoll_event evenement{};
    evenement.events = EPOLLIN;
    evenement.data.fd = ecoute_.get();
    if (armer && !ecoute_ajoutee_) {
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, ecoute_.get(), &evenement);
      ecoute_ajoutee_ = true;
    } else {
      if (!armer) evenement.events = 0;
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, ecoute_.get(), &evenement);
    }
    ecoute_armee_ = armer;
  }

  void accepter() {
    while (ouvertes_.load() < reglages_.connexions_max) {
      Prise client(::accept4(ecoute_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!client.valide()) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR || errno == ECONNABORTED) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(PAUSE_ECHEC_ACCEPT_MS));
        return;
      }
      epoll_event evenement{};
      evenement.events = EPOLLIN | EPOLLRDHUP;
      evenement.data.fd = client.get();
      if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, client.get(), &evenement) != 0) continue;
      ouvertes_.fetch_add(1);
      const int fd = client.get();
      connexions_.emplace(fd, Connexion{std::move(client), {}, Horloge::now()});
    }
    // Full: further connections wait in the backlog until one ends.
    armer_ecoute(false);
  }

  void lire(int fd) {
    const auto it = connexions_.find(fd);
    if (it == connexions_.end()) return;
    Connexion& c = it->second;
    char morceau[TAILLE_MORCEAU];
    while (true) {
      const ssize_t n = ::recv(fd, morceau, sizeof morceau, 0);
      if (n > 0) {
        c.derniere_activite = Horloge::now();
        const Avancee avancee = c.lecture.recevoir(std::string_view(morceau, static_cast<std::size_t>(n)));
        if (avancee == Avancee::prete) return confier(it);
        if (avancee == Avancee::abandon) return abandonner(it);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      return fin_de_flux(it);  // peer closed or the read failed
    }
  }

  using Iterateur = std::unordered_map<int, Connexion>::iterator;

  // A short body is processed as received; an incomplete head gets no answer.
  void fin_de_flux(Iterateur it) {
    if (it->second.lecture.fin_de_flux() == Avancee::prete) confier(it);
    else abandonner(it);
  }

  void confier(Iterateur it) {
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, it->first, nullptr);
    LanRequest requete = it->second.lecture.prendre();
    Prise prise = std::move(it->second.prise);
    connexions_.erase(it);
    pool_.confier(std::move(prise), std::move(requete));
  }

  void abandonner(Iterateur it) {
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, it->first, nullptr);
    connexions_.erase(it);
    ouvertes_.fetch_sub(1);
  }

  void couper_inactives() {
    const auto limite = Horloge::now() - std::chrono::milliseconds(reglages_.delai_lecture_ms);
    std::vector<int> echues;
    for (const auto& [fd, c] : connexions_) {
      if (c.derniere_activite < limite) echues.push_back(fd);
    }
    for (int fd : echues) fin_de_flux(connexions_.find(fd));
  }

  Prise ecoute_;
  std::shared_ptr<std::atomic<bool>> running_;
  ReglagesEcoute reglages_;
  Prise epoll_;
  std::atomic<std::size_t> ouvertes_{0};
  std::unordered_map<int, Connexion> connexions_;
  bool ecoute_ajoutee_ = false;
  bool ecoute_armee_ = false;
  PoolReponses pool_;  // last: destroyed first, so answers in hand finish before the rest goes
};

}  // namespace

Prise::~Prise() { fermer(); }
Prise::Prise(Prise&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
Prise& Prise::operator=(Prise&& autre) noexcept {
  if (this != &autre) {
    fermer();
    fd_ = std::exchange(autre.fd_, -1);
  }
  return *this;
}
void Prise::fermer() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

std::variant<EcouteOuverte, std::string> ouvrir_ecoute(std::uint16_t port) {
  const std::uint16_t depart = port == 0 ? 47820 : port;
  const unsigned fin = std::min(static_cast<unsigned>(depart) + 10U, 65535U);
  std::optional<Prise> ouverte;
  for (unsigned essai = depart; essai < fin && !ouverte; ++essai) {
    auto resultat = ecouter_sur(static_cast<std::uint16_t>(essai));
    if (auto* prise = std::get_if<Prise>(&resultat)) ouverte = std::move(*prise);
  }
  if (!ouverte) {
    auto resultat = ecouter_sur(0);
    if (auto* prise = std::get_if<Prise>(&resultat)) ouverte = std::move(*prise);
    else return "Impossible d'ouvrir le port Wi-Fi local : " + description_systeme(std::get<int>(resultat));
  }
  sockaddr_in locale{};
  socklen_t taille = sizeof locale;
  if (::getsockname(ouverte->get(), reinterpret_cast<sockaddr*>(&locale), &taille) != 0) {
    return "Adresse locale indisponible : " + description_systeme(errno);
  }
  const int drapeaux = ::fcntl(ouverte->get(), F_GETFL);
  if (drapeaux < 0 || ::fcntl(ouverte->get(), F_SETFL, drapeaux | O_NONBLOCK) != 0) {
    return "Configuration socket impossible : " + description_systeme(errno);
  }
  return EcouteOuverte{std::move(*ouverte), ntohs(locale.sin_port)};
}

std::string adresse_annoncee() {
  static constexpr std::uint32_t CIBLES[] = {
      0xC0A80101,  // 192.168.1.1
      0xC0A80001,  // 192.168.0.1
      0xC0A88901,  // 192.168.137.1
      0xC0A82B01,  // 192.168.43.1
      0x0A000001,  // 10.0.0.1
      0xAC100001,  // 172.16.0.1
      0x08080808,  // 8.8.8.8
  };
  for (const std::uint32_t cible : CIBLES) {
    Prise prise(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!prise.valide()) continue;
    const sockaddr_in locale_voulue = adresse_ipv4(INADDR_ANY, 0);
    if (::bind(prise.get(), reinterpret_cast<const sockaddr*>(&locale_voulue), sizeof locale_voulue) != 0) continue;
    const sockaddr_in distante = adresse_ipv4(cible, 80);
    // No packet leaves: "connecting" a UDP socket only picks the outgoing interface.
    if (::connect(prise.get(), reinterpret_cast<const sockaddr*>(&distante), sizeof distante) != 0) continue;
    sockaddr_in locale{};
    socklen_t taille = sizeof locale;
    if (::getsockname(prise.get(), reinterpret_cast<sockaddr*>(&locale), &taille) != 0) continue;
    const std::uint32_t ip = ntohl(locale.sin_addr.s_addr);
    const bool boucle = (ip >> 24) == 127;
    const bool nulle = ip == 0;
    const bool lien_local = (ip >> 16) == 0xA9FE;  // 169.254.0.0/16
    if (boucle || nulle || lien_local) continue;
    char texte[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &locale.sin_addr, texte, sizeof texte) == nullptr) continue;
    return texte;
  }
  return "127.0.0.1";
}

void boucle_ecoute(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, ContexteServeur contexte,
                   ReglagesEcoute reglages) {
  Boucle boucle(std::move(ecoute), std::move(running), std::move(contexte), reglages);
  boucle.executer();
}

}  // namespace kovali::equipe
