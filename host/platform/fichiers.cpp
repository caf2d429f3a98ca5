#include "platform/fichiers.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "platform/aleatoire.hpp"
#include "platform/descripteur_fichier.hpp"

namespace kovali::plateforme {

namespace {

std::string erreur_systeme(int numero) { return std::strerror(numero); }

std::optional<std::string> tout_ecrire(int fd, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t n = ::write(fd, octets.data(), octets.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return erreur_systeme(errno);
    }
    octets.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ecrire_fichier_remplacant(const std::filesystem::path& cible, std::string_view octets,
                                                     bool prive) {
  const auto temporaire = cible.parent_path() / ("." + cible.filename().string() + "." + hex_aleatoire(6) + ".tmp");
  std::optional<std::string> erreur;
  {
    DescripteurFichier fd(::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, prive ? 0600 : 0644));
    if (!fd.valide()) return erreur_systeme(errno);
    erreur = tout_ecrire(fd.get(), octets);
    if (!erreur && ::fsync(fd.get()) != 0) erreur = erreur_systeme(errno);
    if (!erreur && fd.fermer() != 0) erreur = erreur_systeme(errno);
  }
  if (!erreur && ::rename(temporaire.c_str(), cible.c_str()) != 0) erreur = erreur_systeme(errno);
  if (erreur) ::unlink(temporaire.c_str());
  return erreur;
}

}  // namespace kovali::plateforme
