// kovali_coupure_fs: a pass-through file system for power-cut tests (FUSE 3, Linux).
//
//   kovali_coupure_fs [--strict] DESSOUS POINT_DE_MONTAGE
//
// Everything under POINT_DE_MONTAGE is DESSOUS, except that file data written since the file's last
// fsync (or fdatasync) is held in memory: DESSOUS only ever holds data that was synced, as a disk
// would after a power cut. In strict mode, names too: a name created, renamed or removed stays
// undoable until the folder (each folder, for a rename between two) holding it is fsynced.
//
// Control: the file `.coupure` at the mount's root (hidden from listings).
//   echo oublier > POINT/.coupure   forgets every unsynced write and, in strict mode, undoes every
//                                   unsynced name change; the write returns once that is done.
//                                   Kill the processes using the mount first (their open files are
//                                   then stale).
//   cat POINT/.coupure              one line of counters: oublis, octets en mémoire, noms en attente.
// Stops on `fusermount3 -u POINT` or SIGTERM. Runs in the foreground, one request at a time.
// `.coupure-corbeille` at DESSOUS's root holds removed entries until their removal is synced.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view CONTROLE = "/.coupure";
constexpr std::string_view CORBEILLE = ".coupure-corbeille";

class Descripteur {
 public:
  explicit Descripteur(int fd = -1) : fd_(fd) {}
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valide() const { return fd_ >= 0; }

 private:
  int fd_;
};

// A file's content as seen through the mount, held in memory from its first write. Bytes from
// `sale_depuis` on differ from what is underneath (npos: nothing does); `charge` false means the data
// underneath is current. A synced file stays in memory while open, so that a file appended to and
// synced over and over (a database's log) is neither read back whole nor written whole at each sync.
struct Contenu {
  static constexpr std::size_t propre = std::string::npos;
  bool charge = false;
  std::string donnees;
  std::size_t sale_depuis = propre;
  int ouvertures = 0;

  bool sale() const { return charge && sale_depuis != propre; }
  void salir(std::size_t depuis) { sale_depuis = std::min(sale_depuis, depuis); }
};

struct Ouverture {
  Descripteur fd;
  ino_t ino;
  std::shared_ptr<Contenu> contenu;
};

struct DossierOuvert {
  Descripteur fd;
  bool racine;
};

// One name change not yet made durable by a sync of the folders it touched.
struct ChangementNom {
  enum class Genre { creation, suppression, renommage, echange } genre;
  std::string a;  // creation: the name; suppression: the name; renommage: from; echange: one side
  std::string b;  // suppression: where it waits in the bin; renommage: to; echange: the other side
  std::set<ino_t> dossiers_non_synchronises;
};

struct Etat {
  std::string dessous;
  bool strict = false;
  std::map<ino_t, std::shared_ptr<Contenu>> contenus;
  std::vector<ChangementNom> noms;
  unsigned long long oublis = 0;
  unsigned long long numero_corbeille = 0;
};

Etat& etat() { return *static_cast<Etat*>(fuse_get_context()->private_data); }

std::string reel(const char* chemin) { return etat().dessous + chemin; }

bool reserve(const char* chemin) {
  const std::string_view c(chemin);
  const std::string prefixe = "/" + std::string(CORBEILLE);
  return c.starts_with(prefixe) && (c.size() == prefixe.size() || c[prefixe.size()] == '/');
}

int erreur() { return -errno; }

std::string parent(const std::string& chemin_reel) { return fs::path(chemin_reel).parent_path().string(); }

ino_t ino_de(const std::string& chemin_reel) {
  struct stat st{};
  return ::lstat(chemin_reel.c_str(), &st) == 0 ? st.st_ino : 0;
}

Ouverture* ouverture(fuse_file_info* fi) { return fi ? reinterpret_cast<Ouverture*>(fi->fh) : nullptr; }

std::shared_ptr<Contenu>& contenu_de(ino_t ino) {
  auto& c = etat().contenus[ino];
  if (!c) c = std::make_shared<Contenu>();
  return c;
}

// The file's data into memory, before its first unsynced change.
int charger(Contenu& c, int fd) {
  if (c.charge) return 0;
  struct stat st{};
  if (::fstat(fd, &st) != 0) return erreur();
  std::string donnees(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t lu = 0;
  while (lu < donnees.size()) {
    const ssize_t n = ::pread(fd, donnees.data() + lu, donnees.size() - lu, static_cast<off_t>(lu));
    if (n < 0) return erreur();
    if (n == 0) break;
    lu += static_cast<std::size_t>(n);
  }
  donnees.resize(lu);
  c.donnees = std::move(donnees);
  c.charge = true;
  return 0;
}

// Writes the changed part of the data held in memory underneath: what an fsync makes durable.
int synchroniser(Contenu& c, int fd) {
  if (!c.sale()) return 0;
  Descripteur ecriture(::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_CLOEXEC));
  if (!ecriture.valide()) return erreur();
  std::size_t ecrit = std::min(c.sale_depuis, c.donnees.size());
  while (ecrit < c.donnees.size()) {
    const ssize_t n = ::pwrite(ecriture.get(), c.donnees.data() + ecrit, c.donnees.size() - ecrit, static_cast<off_t>(ecrit));
    if (n < 0) return erreur();
    ecrit += static_cast<std::size_t>(n);
  }
  if (::ftruncate(ecriture.get(), static_cast<off_t>(c.donnees.size())) != 0) return erreur();
  c.sale_depuis = Contenu::propre;
  return 0;
}

// A file whose last name went: its data can never be read again, and its number may be reused.
void liberer_si_orphelin(ino_t ino) {
  auto& contenus = etat().contenus;
  const auto it = contenus.find(ino);
  if (it != contenus.end() && it->second->ouvertures == 0) contenus.erase(it);
}

void noter(ChangementNom changement) {
  if (etat().strict) etat().noms.push_back(std::move(changement));
}

// Moves a name into the bin rather than removing it, so that an unsynced removal can be undone.
int mettre_a_la_corbeille(const std::string& chemin_reel) {
  auto& e = etat();
  const std::string dans = e.dessous + "/" + std::string(CORBEILLE) + "/" + std::to_string(++e.numero_corbeille);
  const ino_t dossier = ino_de(parent(chemin_reel));
  if (::rename(chemin_reel.c_str(), dans.c_str()) != 0) return erreur();
  e.noms.push_back({ChangementNom::Genre::suppression, chemin_reel, dans, {dossier}});
  return 0;
}

void vider_entree_corbeille(const std::string& dans) {
  std::error_code ignoree;
  const ino_t ino = ino_de(dans);
  struct stat st{};
  const bool dernier_nom = ::lstat(dans.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
  fs::remove_all(dans, ignoree);
  if (dernier_nom) liberer_si_orphelin(ino);
}

void dossier_synchronise(ino_t dossier) {
  auto& noms = etat().noms;
  for (auto it = noms.begin(); it != noms.end();) {
    it->dossiers_non_synchronises.erase(dossier);
    if (!it->dossiers_non_synchronises.empty()) {
      ++it;
      continue;
    }
    if (it->genre == ChangementNom::Genre::suppression) vider_entree_corbeille(it->b);
    it = noms.erase(it);
  }
}

void signaler(const char* quoi, const std::string& chemin) {
  std::fprintf(stderr, "kovali_coupure_fs: %s %s : %s\n", quoi, chemin.c_str(), std::strerror(errno));
}

// The power cut: unsynced data goes, then unsynced name changes are undone, the latest first.
void oublier() {
  auto& e = etat();
  for (auto& [ino, c] : e.contenus) {
    c->charge = false;
    c->donnees = std::string();
  }
  e.contenus.clear();
  for (auto it = e.noms.rbegin(); it != e.noms.rend(); ++it) {
    std::error_code ec;
    switch (it->genre) {
      case ChangementNom::Genre::creation:
        fs::remove_all(it->a, ec);
        if (ec) std::fprintf(stderr, "kovali_coupure_fs: retrait de %s : %s\n", it->a.c_str(), ec.message().c_str());
        break;
      case ChangementNom::Genre::suppression:
        if (::rename(it->b.c_str(), it->a.c_str()) != 0) signaler("remise de", it->a);
        break;
      case ChangementNom::Genre::renommage:
        if (::rename(it->b.c_str(), it->a.c_str()) != 0) signaler("renommage inverse de", it->b);
        break;
      case ChangementNom::Genre::echange:
        if (::renameat2(AT_FDCWD, it->a.c_str(), AT_FDCWD, it->b.c_str(), RENAME_EXCHANGE) != 0) signaler("échange inverse de", it->a);
        break;
    }
  }
  e.noms.clear();
  ++e.oublis;
}

std::string compteurs() {
  std::size_t octets = 0;
  for (const auto& [ino, c] : etat().contenus) octets += c->sale() ? c->donnees.size() : 0;
  return "oublis=" + std::to_string(etat().oublis) + " octets_en_memoire=" + std::to_string(octets) +
         " noms_en_attente=" + std::to_string(etat().noms.size()) + "\n";
}

void* init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  cfg->hard_remove = 1;
  cfg->nullpath_ok = 1;
  // Nothing cached by the kernel outlives what this process says: after a cut, every name and size
  // is asked again, and a file's pages are dropped when it is next opened.
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->kernel_cache = 0;
  return fuse_get_context()->private_data;
}

int getattr(const char* chemin, struct stat* st, fuse_file_info* fi) {
  if (chemin && chemin == CONTROLE) {
    *st = {};
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    return 0;
  }
  if (chemin && reserve(chemin)) return -ENOENT;
  const auto* o = ouverture(fi);
  if (o ? ::fstat(o->fd.get(), st) != 0 : ::lstat(reel(chemin).c_str(), st) != 0) return erreur();
  if (S_ISREG(st->st_mode)) {
    const auto it = etat().contenus.find(st->st_ino);
    if (it != etat().contenus.end() && it->second->charge) {
      st->st_size = static_cast<off_t>(it->second->donnees.size());
      st->st_blocks = (st->st_size + 511) / 512;
    }
  }
  return 0;
}

int access(const char* chemin, int masque) {
  if (chemin == CONTROLE) return 0;
  if (reserve(chemin)) return -ENOENT;
  return ::access(reel(chemin).c_str(), masque) == 0 ? 0 : erreur();
}

int readlink(const char* chemin, char* tampon, std::size_t taille) {
  const ssize_t n = ::readlink(reel(chemin).c_str(), tampon, taille - 1);
  if (n < 0) return erreur();
  tampon[n] = '\0';
  return 0;
}

int opendir(const char* chemin, fuse_file_info* fi) {
  if (reserve(chemin)) return -ENOENT;
  std::unique_ptr<DossierOuvert> dossier(new DossierOuvert{Descripteur(::open(reel(chemin).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), std::string_view(chemin) == "/"});
  if (!dossier->fd.valide()) return erreur();
  fi->fh = reinterpret_cast<std::uint64_t>(dossier.release());
  return 0;
}

int readdir(const char*, void* tampon, fuse_fill_dir_t remplir, off_t, fuse_file_info* fi, fuse_readdir_flags) {
  const auto* dossier = reinterpret_cast<DossierOuvert*>(fi->fh);
  const int copie = ::dup(dossier->fd.get());
  if (copie < 0) return erreur();
  DIR* d = ::fdopendir(copie);
  if (!d) {
    ::close(copie);
    return -EIO;
  }
  ::rewinddir(d);
  const bool racine = dossier->racine;
  while (const dirent* entree = ::readdir(d)) {
    if (racine && entree->d_name == CORBEILLE) continue;
    struct stat st{};
    st.st_ino = entree->d_ino;
    st.st_mode = static_cast<mode_t>(entree->d_type) << 12;
    if (remplir(tampon, entree->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  ::closedir(d);
  return 0;
}

int releasedir(const char*, fuse_file_info* fi) {
  delete reinterpret_cast<DossierOuvert*>(fi->fh);
  return 0;
}

int fsyncdir(const char*, int, fuse_file_info* fi) {
  struct stat st{};
  if (::fstat(reinterpret_cast<DossierOuvert*>(fi->fh)->fd.get(), &st) != 0) return erreur();
  dossier_synchronise(st.st_ino);
  return 0;
}

int mkdir(const char* chemin, mode_t mode) {
  if (reserve(chemin) || chemin == CONTROLE) return -EACCES;
  const std::string r = reel(chemin);
  if (::mkdir(r.c_str(), mode) != 0) return erreur();
  noter({ChangementNom::Genre::creation, r, {}, {ino_de(parent(r))}});
  return 0;
}

int mknod(const char* chemin, mode_t mode, dev_t dev) {
  if (reserve(chemin) || chemin == CONTROLE) return -EACCES;
  const std::string r = reel(chemin);
  if (::mknod(r.c_str(), mode, dev) != 0) return erreur();
  noter({ChangementNom::Genre::creation, r, {}, {ino_de(parent(r))}});
  return 0;
}

int symlink(const char* cible, const char* chemin) {
  if (reserve(chemin) || chemin == CONTROLE) return -EACCES;
  const std::string r = reel(chemin);
  if (::symlink(cible, r.c_str()) != 0) return erreur();
  noter({ChangementNom::Genre::creation, r, {}, {ino_de(parent(r))}});
  return 0;
}

int link(const char* de, const char* vers) {
  if (reserve(de) || reserve(vers) || vers == CONTROLE) return -EACCES;
  const std::string r = reel(vers);
  if (::link(reel(de).c_str(), r.c_str()) != 0) return erreur();
  noter({ChangementNom::Genre::creation, r, {}, {ino_de(parent(r))}});
  return 0;
}

int unlink(const char* chemin) {
  if (reserve(chemin) || chemin == CONTROLE) return -EACCES;
  const std::string r = reel(chemin);
  if (etat().strict) return mettre_a_la_corbeille(r);
  struct stat st{};
  if (::lstat(r.c_str(), &st) != 0) return erreur();
  if (::unlink(r.c_str()) != 0) return erreur();
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) liberer_si_orphelin(st.st_ino);
  return 0;
}

int rmdir(const char* chemin) {
  if (reserve(chemin) || chemin == CONTROLE) return -EACCES;
  const std::string r = reel(chemin);
  if (!etat().strict) return ::rmdir(r.c_str()) == 0 ? 0 : erreur();
  std::error_code ec;
  if (!fs::is_directory(r, ec)) return ec ? -ENOENT : -ENOTDIR;
  if (!fs::is_empty(r, ec)) return -ENOTEMPTY;
  return mettre_a_la_corbeille(r);
}

int rename(const char* de, const char* vers, unsigned int drapeaux) {
  if (reserve(de) || reserve(vers) || de == CONTROLE || vers == CONTROLE) return -EACCES;
  const std::string a = reel(de);
  const std::string b = reel(vers);
  if (!etat().strict) {
    struct stat st{};
    const bool remplace = ::lstat(b.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), drapeaux) != 0) return erreur();
    if (remplace && !(drapeaux & RENAME_EXCHANGE)) liberer_si_orphelin(st.st_ino);
    return 0;
  }
  const std::set<ino_t> dossiers{ino_de(parent(a)), ino_de(parent(b))};
  if (drapeaux & RENAME_EXCHANGE) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) return erreur();
    etat().noms.push_back({ChangementNom::Genre::echange, a, b, dossiers});
    return 0;
  }
  struct stat source{};
  struct stat cible{};
  if (::lstat(a.c_str(), &source) != 0) return erreur();
  if (::lstat(b.c_str(), &cible) == 0) {
    if (drapeaux & RENAME_NOREPLACE) return -EEXIST;
    if (source.st_ino == cible.st_ino) return 0;
    if (S_ISDIR(cible.st_mode) != S_ISDIR(source.st_mode)) return S_ISDIR(cible.st_mode) ? -EISDIR : -ENOTDIR;
    std::error_code ec;
    if (S_ISDIR(cible.st_mode) && !fs::is_empty(b, ec)) return -ENOTEMPTY;
    // The name replaced waits in the bin, so that an unsynced rename gives it back.
    if (const int r = mettre_a_la_corbeille(b); r != 0) return r;
  }
  if (::rename(a.c_str(), b.c_str()) != 0) return erreur();
  etat().noms.push_back({ChangementNom::Genre::renommage, a, b, dossiers});
  return 0;
}

int chmod(const char* chemin, mode_t mode, fuse_file_info* fi) {
  if (const auto* o = ouverture(fi)) return ::fchmod(o->fd.get(), mode) == 0 ? 0 : erreur();
  return ::chmod(reel(chemin).c_str(), mode) == 0 ? 0 : erreur();
}

int chown(const char* chemin, uid_t uid, gid_t gid, fuse_file_info* fi) {
  if (const auto* o = ouverture(fi)) return ::fchown(o->fd.get(), uid, gid) == 0 ? 0 : erreur();
  return ::lchown(reel(chemin).c_str(), uid, gid) == 0 ? 0 : erreur();
}

int utimens(const char* chemin, const timespec tv[2], fuse_file_info* fi) {
  if (chemin && chemin == CONTROLE) return 0;
  if (const auto* o = ouverture(fi)) return ::futimens(o->fd.get(), tv) == 0 ? 0 : erreur();
  return ::utimensat(AT_FDCWD, reel(chemin).c_str(), tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : erreur();
}

int tronquer(Ouverture& o, off_t taille) {
  if (const int r = charger(*o.contenu, o.fd.get()); r != 0) return r;
  auto& c = *o.contenu;
  const auto nouvelle = static_cast<std::size_t>(taille);
  c.salir(std::min(nouvelle, c.donnees.size()));
  c.donnees.resize(nouvelle, '\0');
  return 0;
}

int ouvrir_fichier(const std::string& r, int drapeaux, fuse_file_info* fi, bool cree) {
  // Writes land in memory: what is opened underneath is only read, or written by a sync.
  const int sans = O_APPEND | O_CREAT | O_EXCL | O_TRUNC | O_DIRECT;
  std::unique_ptr<Ouverture> o(new Ouverture{Descripteur(::open(r.c_str(), (drapeaux & ~sans & ~O_ACCMODE) | O_RDONLY | O_CLOEXEC)), 0, nullptr});
  if (!o->fd.valide()) return erreur();
  struct stat st{};
  if (::fstat(o->fd.get(), &st) != 0) return erreur();
  o->ino = st.st_ino;
  o->contenu = contenu_de(st.st_ino);
  ++o->contenu->ouvertures;
  if ((drapeaux & O_TRUNC) && !cree) {
    if (const int t = tronquer(*o, 0); t != 0) {
      --o->contenu->ouvertures;
      return t;
    }
  }
  fi->fh = reinterpret_cast<std::uint64_t>(o.release());
  return 0;
}

int open(const char* chemin, fuse_file_info* fi) {
  if (chemin == CONTROLE) {
    fi->fh = 0;
    fi->direct_io = 1;
    return 0;
  }
  if (reserve(chemin)) return -ENOENT;
  return ouvrir_fichier(reel(chemin), fi->flags, fi, false);
}

int create(const char* chemin, mode_t mode, fuse_file_info* fi) {
  if (reserve(chemin) || chemin == CONTROLE) return -EACCES;
  const std::string r = reel(chemin);
  struct stat st{};
  const bool existait = ::lstat(r.c_str(), &st) == 0;
  Descripteur cree(::open(r.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC | (fi->flags & O_EXCL), mode));
  if (!cree.valide()) return erreur();
  if (!existait) noter({ChangementNom::Genre::creation, r, {}, {ino_de(parent(r))}});
  return ouvrir_fichier(r, fi->flags, fi, !existait);
}

int read(const char*, char* tampon, std::size_t taille, off_t position, fuse_file_info* fi) {
  auto* o = ouverture(fi);
  if (!o) {
    const std::string texte = compteurs();
    if (static_cast<std::size_t>(position) >= texte.size()) return 0;
    const std::size_t n = std::min(taille, texte.size() - static_cast<std::size_t>(position));
    std::memcpy(tampon, texte.data() + position, n);
    return static_cast<int>(n);
  }
  const Contenu& c = *o->contenu;
  if (!c.charge) {
    const ssize_t n = ::pread(o->fd.get(), tampon, taille, position);
    return n < 0 ? erreur() : static_cast<int>(n);
  }
  if (static_cast<std::size_t>(position) >= c.donnees.size()) return 0;
  const std::size_t n = std::min(taille, c.donnees.size() - static_cast<std::size_t>(position));
  std::memcpy(tampon, c.donnees.data() + position, n);
  return static_cast<int>(n);
}

int write(const char*, const char* tampon, std::size_t taille, off_t position, fuse_file_info* fi) {
  auto* o = ouverture(fi);
  if (!o) {
    std::string_view commande(tampon, taille);
    while (!commande.empty() && (commande.back() == '\n' || commande.back() == ' ')) commande.remove_suffix(1);
    if (commande != "oublier") return -EINVAL;
    oublier();
    return static_cast<int>(taille);
  }
  if (const int r = charger(*o->contenu, o->fd.get()); r != 0) return r;
  auto& donnees = o->contenu->donnees;
  const std::size_t fin = static_cast<std::size_t>(position) + taille;
  // A write past the end leaves a hole of zeros, which is new data too.
  o->contenu->salir(std::min(static_cast<std::size_t>(position), donnees.size()));
  if (fin > donnees.size()) donnees.resize(fin, '\0');
  std::memcpy(donnees.data() + position, tampon, taille);
  return static_cast<int>(taille);
}

int truncate(const char* chemin, off_t taille, fuse_file_info* fi) {
  if (chemin && chemin == CONTROLE) return 0;
  if (auto* o = ouverture(fi)) return tronquer(*o, taille);
  fuse_file_info temporaire{};
  temporaire.flags = O_RDONLY;
  if (const int r = ouvrir_fichier(reel(chemin), O_RDONLY, &temporaire, false); r != 0) return r;
  std::unique_ptr<Ouverture> o(ouverture(&temporaire));
  const int r = tronquer(*o, taille);
  --o->contenu->ouvertures;
  return r;
}

int fsync(const char*, int, fuse_file_info* fi) {
  auto* o = ouverture(fi);
  return o ? synchroniser(*o->contenu, o->fd.get()) : 0;
}

int release(const char*, fuse_file_info* fi) {
  std::unique_ptr<Ouverture> o(ouverture(fi));
  if (!o) return 0;
  --o->contenu->ouvertures;
  struct stat st{};
  const bool orphelin = ::fstat(o->fd.get(), &st) == 0 && st.st_nlink == 0;
  if (orphelin || (!o->contenu->sale() && o->contenu->ouvertures == 0)) liberer_si_orphelin(o->ino);
  return 0;
}

int statfs(const char*, struct statvfs* st) { return ::statvfs(etat().dessous.c_str(), st) == 0 ? 0 : erreur(); }

fuse_operations operations() {
  fuse_operations op{};
  op.init = init;
  op.getattr = getattr;
  op.access = access;
  op.readlink = readlink;
  op.opendir = opendir;
  op.readdir = readdir;
  op.releasedir = releasedir;
  op.fsyncdir = fsyncdir;
  op.mkdir = mkdir;
  op.mknod = mknod;
  op.symlink = symlink;
  op.link = link;
  op.unlink = unlink;
  op.rmdir = rmdir;
  op.rename = rename;
  op.chmod = chmod;
  op.chown = chown;
  op.utimens = utimens;
  op.truncate = truncate;
  op.open = open;
  op.create = create;
  op.read = read;
  op.write = write;
  op.fsync = fsync;
  op.release = release;
  op.statfs = statfs;
  return op;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  Etat e;
  if (!arguments.empty() && arguments.front() == "--strict") {
    e.strict = true;
    arguments.erase(arguments.begin());
  }
  if (arguments.size() != 2) {
    std::fprintf(stderr, "usage : kovali_coupure_fs [--strict] DESSOUS POINT_DE_MONTAGE\n");
    return 2;
  }
  std::error_code ec;
  e.dessous = fs::canonical(arguments[0], ec).string();
  if (ec) {
    std::fprintf(stderr, "kovali_coupure_fs: %s : %s\n", arguments[0].c_str(), ec.message().c_str());
    return 2;
  }
  // A bin left by an earlier run holds removals that were never undone: they stand.
  const fs::path corbeille = fs::path(e.dessous) / CORBEILLE;
  fs::remove_all(corbeille, ec);
  fs::create_directory(corbeille, ec);
  if (ec) {
    std::fprintf(stderr, "kovali_coupure_fs: %s : %s\n", corbeille.c_str(), ec.message().c_str());
    return 2;
  }
  std::vector<std::string> options = {argv[0], "-f", "-s", "-o", "fsname=kovali_coupure,default_permissions", arguments[1]};
  std::vector<char*> args;
  for (auto& o : options) args.push_back(o.data());
  const fuse_operations op = operations();
  return fuse_main(static_cast<int>(args.size()), args.data(), &op, &e);
}
