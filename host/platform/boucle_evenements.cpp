#include "platform/boucle_evenements.hpp"

#include <cerrno>
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>

#include "platform/reseau.hpp"
#else
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

namespace kovali::plateforme {

#ifdef _WIN32

namespace {

short drapeaux(unsigned interet) {
  short d = 0;
  if (interet & BoucleEvenements::lecture) d |= POLLRDNORM;
  if (interet & BoucleEvenements::ecriture) d |= POLLWRNORM;
  return d;
}

// Two connected loopback sockets, both non-blocking: a byte written to one ends a WSAPoll that
// watches the other. Windows has no eventfd, and WSAPoll watches sockets only.
bool paire_locale(DescripteurFichier& lecture, DescripteurFichier& ecriture) {
  constexpr std::uint32_t BOUCLE_LOCALE = 0x7F000001;
  const DescripteurFichier ecoute = prise_tcp();
  if (!ecoute.valide() || ecouter(ecoute, BOUCLE_LOCALE, 0, 4) != 0) return false;
  const auto adresse = adresse_locale(ecoute);
  DescripteurFichier client = prise_tcp();
  if (!adresse || !client.valide() || connecter(client, BOUCLE_LOCALE, adresse->second) != 0) return false;
  const auto attendue = adresse_locale(client);
  // Another local program may have connected first: only our own client is taken.
  for (int essai = 0; essai < 4; ++essai) {
    DescripteurFichier accepte = accepter(ecoute, false);
    if (!accepte.valide()) return false;
    if (adresse_distante(accepte) != attendue) continue;
    if (!rendre_non_bloquante(accepte.get(), true) || !rendre_non_bloquante(client.get(), true)) return false;
    sans_nagle(client.get());
    lecture = std::move(accepte);
    ecriture = std::move(client);
    return true;
  }
  return false;
}

}  // namespace

BoucleEvenements::BoucleEvenements() {
  if (!paire_locale(eveil_lecture_, eveil_ecriture_)) {
    eveil_lecture_.fermer();
    eveil_ecriture_.fermer();
  }
}

bool BoucleEvenements::valide() const { return eveil_lecture_.valide() && eveil_ecriture_.valide(); }

bool BoucleEvenements::ajouter(DescripteurNatif fd, unsigned interet) {
  if (!positions_.emplace(fd, surveillees_.size()).second) return false;
  surveillees_.push_back({fd, interet});
  return true;
}

bool BoucleEvenements::modifier(DescripteurNatif fd, unsigned interet) {
  const auto it = positions_.find(fd);
  if (it == positions_.end()) return false;
  surveillees_[it->second].interet = interet;
  return true;
}

void BoucleEvenements::retirer(DescripteurNatif fd) {
  const auto it = positions_.find(fd);
  if (it == positions_.end()) return;
  const std::size_t position = it->second;
  positions_.erase(it);
  if (position + 1 != surveillees_.size()) {
    surveillees_[position] = surveillees_.back();
    positions_[surveillees_[position].fd] = position;
  }
  surveillees_.pop_back();
}

bool BoucleEvenements::attendre(std::vector<Evenement>& sortie, int delai_ms) {
  sortie.clear();
  const auto sans_scrutation = [](const Surveillee& s) { return s.pair_parti && s.interet == ecriture; };
  // WSAPoll wants at least one event asked of every entry: sockets without interest stay out.
  std::vector<WSAPOLLFD> tableau;
  tableau.reserve(surveillees_.size() + 1);
  tableau.push_back({static_cast<SOCKET>(eveil_lecture_.get()), POLLRDNORM, 0});
  for (const Surveillee& s : surveillees_) {
    const short d = drapeaux(s.interet);
    if (d != 0 && !sans_scrutation(s)) tableau.push_back({static_cast<SOCKET>(s.fd), d, 0});
  }
  const int n = ::WSAPoll(tableau.data(), static_cast<ULONG>(tableau.size()), delai_ms);
  if (n < 0) return ::WSAGetLastError() == WSAEINTR;
  if (tableau.front().revents != 0) {
    char vidange[64];
    while (recevoir(eveil_lecture_.get(), vidange, sizeof vidange) > 0) {
    }
  }
  for (std::size_t i = 1; i < tableau.size() && n > 0; ++i) {
    const WSAPOLLFD& e = tableau[i];
    if (e.revents == 0) continue;
    const bool fin = (e.revents & (POLLERR | POLLNVAL)) != 0;
    const bool raccroche = (e.revents & POLLHUP) != 0;
    const auto it = positions_.find(static_cast<DescripteurNatif>(e.fd));
    if (raccroche && it != positions_.end() && surveillees_[it->second].interet == ecriture) {
      surveillees_[it->second].pair_parti = true;
      if (!fin && (e.revents & POLLWRNORM) == 0) continue;  // offered below
    }
    sortie.push_back({static_cast<DescripteurNatif>(e.fd), (e.revents & POLLRDNORM) != 0 || fin || raccroche,
                      (e.revents & POLLWRNORM) != 0 || fin});
  }
  // A peer that closed its side may still read: try its socket once per wait.
  for (const Surveillee& s : surveillees_) {
    if (sans_scrutation(s)) sortie.push_back({s.fd, false, true});
  }
  return true;
}

void BoucleEvenements::reveiller() {
  const char un = 1;
  // A full buffer already holds a wake-up: a failed send loses nothing.
  [[maybe_unused]] const long envoye = envoyer(eveil_ecriture_.get(), &un, 1);
}

#else

namespace {

// The peer's half-close is only of interest while reading: reported while writing, it would
// wake the loop again and again for a peer that still reads.
std::uint32_t drapeaux(unsigned interet) {
  std::uint32_t d = 0;
  if (interet & BoucleEvenements::lecture) d |= EPOLLIN | EPOLLRDHUP;
  if (interet & BoucleEvenements::ecriture) d |= EPOLLOUT;
  return d;
}

}  // namespace

BoucleEvenements::BoucleEvenements()
    : poller_(::epoll_create1(EPOLL_CLOEXEC)), eveil_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (valide() && !ajouter(eveil_.get(), lecture)) eveil_.fermer();
}

bool BoucleEvenements::valide() const { return poller_.valide() && eveil_.valide(); }

bool BoucleEvenements::ajouter(int fd, unsigned interet) {
  epoll_event e{};
  e.events = drapeaux(interet);
  e.data.fd = fd;
  return ::epoll_ctl(poller_.get(), EPOLL_CTL_ADD, fd, &e) == 0;
}

bool BoucleEvenements::modifier(int fd, unsigned interet) {
  epoll_event e{};
  e.events = drapeaux(interet);
  e.data.fd = fd;
  return ::epoll_ctl(poller_.get(), EPOLL_CTL_MOD, fd, &e) == 0;
}

void BoucleEvenements::retirer(int fd) { ::epoll_ctl(poller_.get(), EPOLL_CTL_DEL, fd, nullptr); }

bool BoucleEvenements::attendre(std::vector<Evenement>& sortie, int delai_ms) {
  sortie.clear();
  epoll_event recus[256];
  const int n = ::epoll_wait(poller_.get(), recus, 256, delai_ms);
  if (n < 0) return errno == EINTR;
  for (int i = 0; i < n; ++i) {
    const epoll_event& e = recus[i];
    if (e.data.fd == eveil_.get()) {
      std::uint64_t compte = 0;
      [[maybe_unused]] const auto lu = ::read(eveil_.get(), &compte, sizeof compte);
      continue;
    }
    const bool fin = (e.events & (EPOLLERR | EPOLLHUP)) != 0;
    sortie.push_back({e.data.fd, (e.events & (EPOLLIN | EPOLLRDHUP)) != 0 || fin, (e.events & EPOLLOUT) != 0 || fin});
  }
  return true;
}

void BoucleEvenements::reveiller() {
  const std::uint64_t un = 1;
  [[maybe_unused]] const auto ecrit = ::write(eveil_.get(), &un, sizeof un);
}

#endif

}  // namespace kovali::plateforme
