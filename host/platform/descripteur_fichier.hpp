#pragma once
// Sole owner of one system descriptor (file or socket); closes it when it goes away.
// A descriptor is an int on POSIX systems; on Windows a SOCKET or a file HANDLE, which are
// closed by different calls, so the owner there remembers which one it holds.
#include <cstdint>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kovali::plateforme {

#ifdef _WIN32
using DescripteurNatif = std::uintptr_t;
// INVALID_SOCKET and INVALID_HANDLE_VALUE alike.
inline constexpr DescripteurNatif DESCRIPTEUR_ABSENT = ~DescripteurNatif{0};
#else
using DescripteurNatif = int;
inline constexpr DescripteurNatif DESCRIPTEUR_ABSENT = -1;
#endif

class DescripteurFichier {
 public:
  // What the descriptor is; only Windows closes the two differently.
  enum class Sorte : unsigned char { prise, fichier };

  DescripteurFichier() = default;
  explicit DescripteurFichier(DescripteurNatif fd, Sorte sorte = Sorte::prise) : fd_(fd), sorte_(sorte) {}
  ~DescripteurFichier() { fermer(); }
  DescripteurFichier(DescripteurFichier&& autre) noexcept
      : fd_(std::exchange(autre.fd_, DESCRIPTEUR_ABSENT)), sorte_(autre.sorte_) {}
  DescripteurFichier& operator=(DescripteurFichier&& autre) noexcept {
    if (this != &autre) {
      fermer();
      fd_ = std::exchange(autre.fd_, DESCRIPTEUR_ABSENT);
      sorte_ = autre.sorte_;
    }
    return *this;
  }
  DescripteurFichier(const DescripteurFichier&) = delete;
  DescripteurFichier& operator=(const DescripteurFichier&) = delete;

  bool valide() const { return fd_ != DESCRIPTEUR_ABSENT; }
  DescripteurNatif get() const { return fd_; }
  // 0, or -1 with the system's error set (errno, or the Windows last error); the descriptor
  // is released either way.
#ifdef _WIN32
  int fermer();
#else
  int fermer() { return fd_ >= 0 ? ::close(std::exchange(fd_, DESCRIPTEUR_ABSENT)) : 0; }
#endif
  // Hands the descriptor to another owner (fdopen) without closing it.
  [[nodiscard]] DescripteurNatif ceder() { return std::exchange(fd_, DESCRIPTEUR_ABSENT); }

 private:
  DescripteurNatif fd_ = DESCRIPTEUR_ABSENT;
  [[maybe_unused]] Sorte sorte_ = Sorte::prise;
};

}  // namespace kovali::plateforme
