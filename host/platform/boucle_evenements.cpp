#include "platform/boucle_evenements.hpp"

#include <cerrno>
#include <cstdint>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kovali::plateforme {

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

}  // namespace kovali::plateforme
