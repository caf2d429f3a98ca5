#include "platform/fichiers.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "platform/texte_systeme.hpp"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/aleatoire.hpp"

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

Echec etape(std::string_view nom, const std::string& cause) { return Echec{std::string(nom) + " : " + cause}; }

// "." for a bare name: the folder a relative file lives in.
std::filesystem::path dossier_de(const std::filesystem::path& chemin) {
  auto dossier = chemin.parent_path();
  return dossier.empty() ? std::filesystem::path(".") : dossier;
}

#ifdef _WIN32

std::string erreur_systeme() { return description_erreur_windows(::GetLastError()); }
HANDLE poignee(DescripteurFichier& f) { return reinterpret_cast<HANDLE>(f.get()); }

class CoucheWindows final : public CoucheFichiers {
 public:
  bool existe(const std::filesystem::path& chemin) override {
    return ::GetFileAttributesW(chemin.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  Resultat<void> creer_dossier(const std::filesystem::path& dossier) override {
    if (::CreateDirectoryW(dossier.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) return {};
    return Echec{erreur_systeme()};
  }
  // A file under the user's own profile is already private to that user: `prive` asks nothing more.
  Resultat<DescripteurFichier> ouvrir(const std::filesystem::path& chemin, bool ajout, bool) override {
    DescripteurFichier fichier(reinterpret_cast<DescripteurNatif>(::CreateFileW(
                                   chemin.c_str(), GENERIC_WRITE, 0, nullptr, ajout ? OPEN_ALWAYS : CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr)),
                               DescripteurFichier::Sorte::fichier);
    if (!fichier.valide()) return Echec{erreur_systeme()};
    if (ajout) {
      LARGE_INTEGER zero{};
      if (!::SetFilePointerEx(poignee(fichier), zero, nullptr, FILE_END)) return Echec{erreur_systeme()};
    }
    return fichier;
  }
  Resultat<void> ecrire(DescripteurFichier& fichier, std::string_view octets) override {
    while (!octets.empty()) {
      const auto morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size(), 1U << 24));
      DWORD ecrits = 0;
      if (!::WriteFile(poignee(fichier), octets.data(), morceau, &ecrits, nullptr)) return Echec{erreur_systeme()};
      octets.remove_prefix(ecrits);
    }
    return {};
  }
  Resultat<void> synchroniser(DescripteurFichier& fichier) override {
    if (!::FlushFileBuffers(poignee(fichier))) return Echec{erreur_systeme()};
    return {};
  }
  Resultat<void> fermer(DescripteurFichier& fichier) override {
    if (fichier.fermer() != 0) return Echec{erreur_systeme()};
    return {};
  }
  void tronquer(DescripteurFichier& fichier, std::uint64_t taille) override {
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(taille);
    if (::SetFilePointerEx(poignee(fichier), position, nullptr, FILE_BEGIN)) ::SetEndOfFile(poignee(fichier));
  }
  std::uint64_t taille(DescripteurFichier& fichier) override {
    LARGE_INTEGER taille{};
    return ::GetFileSizeEx(poignee(fichier), &taille) ? static_cast<std::uint64_t>(taille.QuadPart) : 0;
  }
  Resultat<void> renommer(const std::filesystem::path& source, const std::filesystem::path& cible) override {
    // Write-through: the replacement itself is on disk before the call returns.
    if (!::MoveFileExW(source.c_str(), cible.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Echec{erreur_systeme()};
    }
    return {};
  }
  Resultat<void> synchroniser_dossier(const std::filesystem::path&) override { return {}; }
  void supprimer(const std::filesystem::path& chemin) override { ::DeleteFileW(chemin.c_str()); }
};

#else

std::string erreur_systeme(int numero = errno) { return std::strerror(numero); }

class CouchePosix final : public CoucheFichiers {
 public:
  bool existe(const std::filesystem::path& chemin) override {
    struct stat infos {};
    return ::lstat(chemin.c_str(), &infos) == 0;
  }
  Resultat<void> creer_dossier(const std::filesystem::path& dossier) override {
    if (::mkdir(dossier.c_str(), 0755) == 0 || errno == EEXIST) return {};
    return Echec{erreur_systeme()};
  }
  Resultat<DescripteurFichier> ouvrir(const std::filesystem::path& chemin, bool ajout, bool prive) override {
    const int drapeaux = O_WRONLY | O_CREAT | O_CLOEXEC | (ajout ? O_APPEND : O_EXCL);
    DescripteurFichier fd(::open(chemin.c_str(), drapeaux, prive ? 0600 : 0644));
    if (!fd.valide()) return Echec{erreur_systeme()};
    return fd;
  }
  Resultat<void> ecrire(DescripteurFichier& fichier, std::string_view octets) override {
    while (!octets.empty()) {
      const ssize_t n = ::write(fichier.get(), octets.data(), octets.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return Echec{erreur_systeme()};
      }
      octets.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  Resultat<void> synchroniser(DescripteurFichier& fichier) override {
    // fdatasync: the size is data too, so an appended line is covered; the times are not needed.
    if (::fdatasync(fichier.get()) != 0) return Echec{erreur_systeme()};
    return {};
  }
  Resultat<void> fermer(DescripteurFichier& fichier) override {
    if (fichier.fermer() != 0) return Echec{erreur_systeme()};
    return {};
  }
  void tronquer(DescripteurFichier& fichier, std::uint64_t taille) override {
    (void)::ftruncate(fichier.get(), static_cast<off_t>(taille));
  }
  std::uint64_t taille(DescripteurFichier& fichier) override {
    struct stat infos {};
    return ::fstat(fichier.get(), &infos) == 0 ? static_cast<std::uint64_t>(infos.st_size) : 0;
  }
  Resultat<void> renommer(const std::filesystem::path& source, const std::filesystem::path& cible) override {
    if (::rename(source.c_str(), cible.c_str()) != 0) return Echec{erreur_systeme()};
    return {};
  }
  Resultat<void> synchroniser_dossier(const std::filesystem::path& dossier) override {
    // For the power-cut bench alone, which measures what the folder fsync costs; never set otherwise.
    static const bool sans_fsync_dossier = std::getenv("KOVALI_ESSAI_SANS_FSYNC_DOSSIER") != nullptr;
    if (sans_fsync_dossier) return {};
    DescripteurFichier fd(::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valide()) return Echec{erreur_systeme()};
    if (::fsync(fd.get()) != 0) return Echec{erreur_systeme()};
    return {};
  }
  void supprimer(const std::filesystem::path& chemin) override { ::unlink(chemin.c_str()); }
};

#endif

// Two digits, or four for the year.
std::string date_de(std::int64_t maintenant_ms) {
  using namespace std::chrono;
  const sys_time<milliseconds> instant{milliseconds{maintenant_ms}};
  const auto jour = floor<days>(instant);
  const year_month_day date{jour};
  const hh_mm_ss heure{floor<seconds>(instant - jour)};
  char texte[32];
  std::snprintf(texte, sizeof texte, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(heure.hours().count()), static_cast<int>(heure.minutes().count()),
                static_cast<int>(heure.seconds().count()));
  return texte;
}

}  // namespace

CoucheFichiers& couche_systeme() {
#ifdef _WIN32
  static CoucheWindows couche;
#else
  static CouchePosix couche;
#endif
  return couche;
}

Resultat<void> creer_dossiers_durables(const std::filesystem::path& dossier, CoucheFichiers& couche) {
  std::vector<std::filesystem::path> manquants;
  for (auto d = dossier; !d.empty() && !couche.existe(d); d = d.parent_path()) {
    manquants.push_back(d);
    if (d == d.parent_path()) break;
  }
  for (auto it = manquants.rbegin(); it != manquants.rend(); ++it) {
    if (auto cree = couche.creer_dossier(*it); !cree.ok()) return etape("création du dossier", cree.erreur());
    if (auto sync = couche.synchroniser_dossier(dossier_de(*it)); !sync.ok()) {
      return etape("synchronisation du dossier", sync.erreur());
    }
  }
  return {};
}

namespace {

Resultat<void> remplacer(const std::filesystem::path& cible, const std::filesystem::path* precedent, std::string_view octets,
                         bool prive, CoucheFichiers& couche) {
  const auto dossier = dossier_de(cible);
  if (auto cree = creer_dossiers_durables(dossier, couche); !cree.ok()) return cree;
  const auto temporaire = chemin_temporaire(cible);
  Resultat<void> issue;
  {
    auto ouvert = couche.ouvrir(temporaire, false, prive);
    if (!ouvert.ok()) return etape("création de la copie", ouvert.erreur());
    auto& fichier = ouvert.valeur();
    if (auto ecrit = couche.ecrire(fichier, octets); !ecrit.ok()) issue = etape("écriture de la copie", ecrit.erreur());
    // The copy's bytes reach the disk before its name replaces the old one: a power cut after
    // the rename never shows an empty or partial file under the name.
    if (issue.ok()) {
      if (auto sync = couche.synchroniser(fichier); !sync.ok()) issue = etape("synchronisation de la copie", sync.erreur());
    }
    if (auto ferme = couche.fermer(fichier); !ferme.ok() && issue.ok()) issue = etape("fermeture de la copie", ferme.erreur());
  }
  if (issue.ok() && precedent != nullptr && couche.existe(cible)) {
    if (auto garde = couche.renommer(cible, *precedent); !garde.ok()) {
      issue = etape("mise à l’abri du fichier précédent", garde.erreur());
    }
  }
  if (issue.ok()) {
    if (auto renomme = couche.renommer(temporaire, cible); !renomme.ok()) {
      issue = etape("remplacement du fichier", renomme.erreur());
    }
  }
  if (!issue.ok()) {
    couche.supprimer(temporaire);
    return issue;
  }
  // Without this, the rename may still be only in memory: after a power cut the old file is back.
  if (auto sync = couche.synchroniser_dossier(dossier); !sync.ok()) return etape("synchronisation du dossier", sync.erreur());
  return {};
}

}  // namespace

Resultat<void> ecrire_fichier_remplacant(const std::filesystem::path& cible, std::string_view octets, bool prive,
                                         CoucheFichiers& couche) {
  return remplacer(cible, nullptr, octets, prive, couche);
}

Resultat<void> ecrire_fichier_remplacant_en_gardant(const std::filesystem::path& cible, const std::filesystem::path& precedent,
                                                    std::string_view octets, bool prive, CoucheFichiers& couche) {
  return remplacer(cible, &precedent, octets, prive, couche);
}

Resultat<void> ajouter_au_fichier(const std::filesystem::path& cible, std::string_view octets, bool prive,
                                  CoucheFichiers& couche) {
  const auto dossier = dossier_de(cible);
  if (auto cree = creer_dossiers_durables(dossier, couche); !cree.ok()) return cree;
  const bool nouveau = !couche.existe(cible);
  auto ouvert = couche.ouvrir(cible, true, prive);
  if (!ouvert.ok()) return etape("ouverture du fichier", ouvert.erreur());
  auto& fichier = ouvert.valeur();
  const std::uint64_t avant = couche.taille(fichier);
  Resultat<void> issue;
  if (auto ecrit = couche.ecrire(fichier, octets); !ecrit.ok()) issue = etape("écriture", ecrit.erreur());
  if (issue.ok()) {
    if (auto sync = couche.synchroniser(fichier); !sync.ok()) issue = etape("synchronisation du fichier", sync.erreur());
  }
  if (!issue.ok()) couche.tronquer(fichier, avant);
  if (auto ferme = couche.fermer(fichier); !ferme.ok() && issue.ok()) issue = etape("fermeture du fichier", ferme.erreur());
  if (!issue.ok()) return issue;
  if (nouveau) {
    if (auto sync = couche.synchroniser_dossier(dossier); !sync.ok()) return etape("synchronisation du dossier", sync.erreur());
  }
  return {};
}

Resultat<std::filesystem::path> mettre_de_cote(const std::filesystem::path& chemin, std::int64_t maintenant_ms,
                                               CoucheFichiers& couche) {
  const std::string suffixe = ".illisible-" + date_de(maintenant_ms);
  std::filesystem::path cote = chemin;
  cote += suffixe;
  for (int n = 2; couche.existe(cote); ++n) {
    cote = chemin;
    cote += suffixe + "-" + std::to_string(n);
  }
  if (auto renomme = couche.renommer(chemin, cote); !renomme.ok()) return renomme.echec();
  if (auto sync = couche.synchroniser_dossier(dossier_de(chemin)); !sync.ok()) return sync.echec();
  return cote;
}

}  // namespace kovali::plateforme
