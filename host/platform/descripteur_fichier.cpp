#include "platform/descripteur_fichier.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>

namespace kovali::plateforme {

int DescripteurFichier::fermer() {
  if (fd_ == DESCRIPTEUR_ABSENT) return 0;
  const DescripteurNatif fd = std::exchange(fd_, DESCRIPTEUR_ABSENT);
  if (sorte_ == Sorte::fichier) return ::CloseHandle(reinterpret_cast<HANDLE>(fd)) ? 0 : -1;
  return ::closesocket(static_cast<SOCKET>(fd)) == 0 ? 0 : -1;
}

}  // namespace kovali::plateforme
#endif
