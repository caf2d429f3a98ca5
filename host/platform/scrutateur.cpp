#include "platform/scrutateur.hpp"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/epoll.h>
#endif

namespace kovali::plateforme {

#ifdef _WIN32

Scrutateur::Scrutateur() = default;
Scrutateur::~Scrutateur() = default;

bool Scrutateur::valide() const { return true; }

bool Scrutateur::ajouter(SocketNatif s) {
  if (positions_.count(s) != 0) return false;
  positions_.emplace(s, surveillees_.size());
  surveillees_.push_back(WSAPOLLFD{s, POLLRDNORM, 0});
  return true;
}

void Scrutateur::suspendre(SocketNatif s, bool suspendu) {
  // A negative socket is skipped by WSAPoll, as poll() skips a negative descriptor.
  const auto it = positions_.find(s);
  if (it != positions_.end()) surveillees_[it->second].events = suspendu ? 0 : POLLRDNORM;
}

void Scrutateur::retirer(SocketNatif s) {
  const auto it = positions_.find(s);
  if (it == positions_.end()) return;
  const std::size_t position = it->second;
  positions_.erase(it);
  if (position + 1 != surveillees_.size()) {
    surveillees_[position] = surveillees_.back();
    positions_[surveillees_[position].fd] = position;
  }
  surveillees_.pop_back();
}

std::span<const SocketNatif> Scrutateur::attendre(int delai_ms) {
  pretes_.clear();
  bool une_active = false;
  for (const auto& s : surveillees_) une_active = une_active || s.events != 0;
  // WSAPoll refuses an empty set (and Wine a set with nothing asked): just wait.
  if (!une_active) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delai_ms));
    return pretes_;
  }
  for (auto& s : surveillees_) s.revents = 0;
  const int n = ::WSAPoll(surveillees_.data(), static_cast<ULONG>(surveillees_.size()), delai_ms);
  if (n <= 0) return pretes_;
  for (const auto& s : surveillees_) {
    if (s.events != 0 && (s.revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0) pretes_.push_back(s.fd);
  }
  return pretes_;
}

#else

Scrutateur::Scrutateur() : epoll_(::epoll_create1(EPOLL_CLOEXEC)), evenements_(256) {}
Scrutateur::~Scrutateur() = default;

bool Scrutateur::valide() const { return epoll_.valide(); }

bool Scrutateur::ajouter(SocketNatif s) {
  epoll_event evenement{};
  evenement.events = EPOLLIN | EPOLLRDHUP;
  evenement.data.fd = s;
  return ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, s, &evenement) == 0;
}

void Scrutateur::suspendre(SocketNatif s, bool suspendu) {
  epoll_event evenement{};
  evenement.events = suspendu ? 0U : static_cast<unsigned>(EPOLLIN | EPOLLRDHUP);
  evenement.data.fd = s;
  ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, s, &evenement);
}

void Scrutateur::retirer(SocketNatif s) { ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, s, nullptr); }

std::span<const SocketNatif> Scrutateur::attendre(int delai_ms) {
  pretes_.clear();
  if (!epoll_.valide()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delai_ms));
    return pretes_;
  }
  const int n = ::epoll_wait(epoll_.get(), evenements_.data(), static_cast<int>(evenements_.size()), delai_ms);
  for (int i = 0; i < n; ++i) pretes_.push_back(evenements_[static_cast<std::size_t>(i)].data.fd);
  return pretes_;
}

#endif

}  // namespace kovali::plateforme
