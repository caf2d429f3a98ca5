#include "platform/lancement.hpp"

#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kovali::plateforme {

std::optional<std::string> lancer_detache(std::string_view programme, std::string_view argument) {
  std::string nom(programme);
  std::string valeur(argument);
  char* argv[] = {nom.data(), valeur.data(), nullptr};
  pid_t pid = 0;
  const int erreur = ::posix_spawnp(&pid, nom.c_str(), nullptr, nullptr, argv, environ);
  if (erreur != 0) return std::strerror(erreur);
  std::thread([pid] {
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return std::nullopt;
}

std::optional<std::string> ouvrir_avec_le_systeme(std::string_view cible) { return lancer_detache("xdg-open", cible); }

}  // namespace kovali::plateforme
