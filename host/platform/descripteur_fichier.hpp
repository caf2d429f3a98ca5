#pragma once
// Sole owner of one POSIX file descriptor (file or socket); closes it when it goes away.
#include <utility>

#include <unistd.h>

namespace kovali::plateforme {

class DescripteurFichier {
 public:
  DescripteurFichier() = default;
  explicit DescripteurFichier(int fd) : fd_(fd) {}
  ~DescripteurFichier() { fermer(); }
  DescripteurFichier(DescripteurFichier&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
  DescripteurFichier& operator=(DescripteurFichier&& autre) noexcept {
    if (this != &autre) {
      fermer();
      fd_ = std::exchange(autre.fd_, -1);
    }
    return *this;
  }
  DescripteurFichier(const DescripteurFichier&) = delete;
  DescripteurFichier& operator=(const DescripteurFichier&) = delete;

  bool valide() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // 0, or -1 with errno set; the descriptor is released either way.
  int fermer() { return fd_ >= 0 ? ::close(std::exchange(fd_, -1)) : 0; }
  // Hands the descriptor to another owner (fdopen) without closing it.
  [[nodiscard]] int ceder() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace kovali::plateforme
