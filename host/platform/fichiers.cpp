#include "platform/fichiers.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/texte_systeme.hpp"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/aleatoire.hpp"
#include "platform/descripteur_fichier.hpp"

namespace kovali::plateforme {

namespace {

// A hidden sibling with a random suffix: two writers of one target never share it. Built as a
// path, not as text, so that a name outside the system's code page stays intact on Windows.
std::filesystem::path chemin_temporaire(const std::filesystem::path& cible) {
  std::filesystem::path temporaire = cible.parent_path() / ".";
  temporaire += cible.filename();
  temporaire += "." + hex_aleatoire(6) + ".tmp";
  return temporaire;
}

#ifdef _WIN32

std::string erreur_systeme() { return description_erreur_windows(::GetLastError()); }

std::optional<std::string> tout_ecrire(HANDLE h, std::string_view octets) {
  while (!octets.empty()) {
    const auto morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size(), 1U << 24));
    DWORD ecrits = 0;
    if (!::WriteFile(h, octets.data(), morceau, &ecrits, nullptr)) return erreur_systeme();
    octets.remove_prefix(ecrits);
  }
  return std::nullopt;
}

#else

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

#endif

}  // namespace

#ifdef _WIN32

// A file under the user's own profile is already private to that user: `prive` asks nothing more.
std::optional<std::string> ecrire_fichier_remplacant(const std::filesystem::path& cible, std::string_view octets,
                                                     bool) {
  const auto temporaire = chemin_temporaire(cible);
  std::optional<std::string> erreur;
  {
    DescripteurFichier fichier(reinterpret_cast<DescripteurNatif>(::CreateFileW(
                                   temporaire.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)),
                               DescripteurFichier::Sorte::fichier);
    if (!fichier.valide()) return erreur_systeme();
    const auto h = reinterpret_cast<HANDLE>(fichier.get());
    erreur = tout_ecrire(h, octets);
    if (!erreur && !::FlushFileBuffers(h)) erreur = erreur_systeme();
    if (!erreur && fichier.fermer() != 0) erreur = erreur_systeme();
  }
  // Write-through: the replacement itself is on disk before the call returns.
  if (!erreur &&
      !::MoveFileExW(temporaire.c_str(), cible.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    erreur = erreur_systeme();
  }
  if (erreur) ::DeleteFileW(temporaire.c_str());
  return erreur;
}

#else

std::optional<std::string> ecrire_fichier_remplacant(const std::filesystem::path& cible, std::string_view octets,
                                                     bool prive) {
  const auto temporaire = chemin_temporaire(cible);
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

#endif

}  // namespace kovali::plateforme
