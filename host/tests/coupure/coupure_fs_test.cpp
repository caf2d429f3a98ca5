// The power-cut file system, mounted for real: after "oublier", the tree holds exactly what was synced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Arbre = std::map<std::string, std::string>;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Every file (path → content) and folder (path ending in '/') under `racine`.
Arbre arbre(const fs::path& racine) {
  Arbre a;
  for (const auto& e : fs::recursive_directory_iterator(racine)) {
    const std::string nom = fs::relative(e.path(), racine).string();
    if (nom.starts_with(".coupure-corbeille")) continue;
    if (e.is_directory()) {
      a[nom + "/"] = "";
      continue;
    }
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    a[nom] = s.str();
  }
  return a;
}

class Montage {
 public:
  explicit Montage(bool strict) : base_(fs::temp_directory_path() / ("kovali-coupure-" + std::to_string(::getpid()) + "-" + std::to_string(++compteur_))) {
    fs::create_directories(dessous());
    fs::create_directories(point());
    std::string programme = KOVALI_COUPURE_FS;
    std::string option = "--strict";
    std::string d = dessous().string();
    std::string p = point().string();
    std::vector<char*> args{programme.data()};
    if (strict) args.push_back(option.data());
    args.insert(args.end(), {d.data(), p.data(), nullptr});
    if (::posix_spawn(&pid_, programme.c_str(), nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 200 && pid_ > 0 && !monte(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Montage(const Montage&) = delete;
  Montage& operator=(const Montage&) = delete;
  ~Montage() {
    if (pid_ > 0) {
      ::umount2(point().c_str(), MNT_DETACH);
      int statut = 0;
      ::waitpid(pid_, &statut, 0);
    }
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  bool monte() const {
    struct stat a{};
    struct stat b{};
    return ::stat(point().c_str(), &a) == 0 && ::stat(base_.c_str(), &b) == 0 && a.st_dev != b.st_dev;
  }
  fs::path dessous() const { return base_ / "dessous"; }
  fs::path point() const { return base_ / "point"; }
  fs::path operator/(const std::string& nom) const { return point() / nom; }

  void oublier() const {
    std::ofstream controle(point() / ".coupure");
    controle << "oublier\n";
  }

 private:
  static inline int compteur_ = 0;
  fs::path base_;
  pid_t pid_ = -1;
};

enum class Sync { aucune, fsync, fdatasync };

void ecrire(const fs::path& chemin, const std::string& texte, Sync sync, int drapeaux = O_TRUNC) {
  Fd fd(::open(chemin.c_str(), O_WRONLY | O_CREAT | drapeaux, 0644));
  ASSERT_GE(fd.get(), 0) << chemin;
  ASSERT_EQ(::write(fd.get(), texte.data(), texte.size()), static_cast<ssize_t>(texte.size()));
  if (sync == Sync::fsync) {
    ASSERT_EQ(::fsync(fd.get()), 0);
  } else if (sync == Sync::fdatasync) {
    ASSERT_EQ(::fdatasync(fd.get()), 0);
  }
}

void synchroniser_dossier(const fs::path& chemin) {
  Fd fd(::open(chemin.c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_GE(fd.get(), 0) << chemin;
  ASSERT_EQ(::fsync(fd.get()), 0);
}

class CoupureFs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The power-cut checks rest on this file system: a machine without FUSE must fail them, not pass them.
    ASSERT_EQ(::access("/dev/fuse", R_OK | W_OK), 0) << "/dev/fuse inaccessible : le système de fichiers de coupure ne peut pas être monté";
  }
};

TEST_F(CoupureFs, UnsyncedDataIsSeenUntilTheCutThenForgottenSyncedDataStays) {
  Montage m(false);
  ASSERT_TRUE(m.monte());
  ecrire(m / "synchronise", "garde", Sync::fsync);
  ecrire(m / "donnees", "garde", Sync::fdatasync);
  ecrire(m / "jamais", "perdu", Sync::aucune);
  ecrire(m / "synchronise", " et ajout perdu", Sync::aucune, O_APPEND);
  ecrire(m / "donnees", "PERDU", Sync::aucune, 0);  // overwrites in place
  fs::resize_file(m / "donnees", 2);

  // Live: every write is seen through the mount; underneath, only what was synced.
  EXPECT_EQ(arbre(m.point()), (Arbre{{"synchronise", "garde et ajout perdu"}, {"donnees", "PE"}, {"jamais", "perdu"}}));
  EXPECT_EQ(arbre(m.dessous()), (Arbre{{"synchronise", "garde"}, {"donnees", "garde"}, {"jamais", ""}}));

  m.oublier();
  // Without strict mode names stand: the unsynced file is there, empty.
  EXPECT_EQ(arbre(m.point()), (Arbre{{"synchronise", "garde"}, {"donnees", "garde"}, {"jamais", ""}}));

  // Data written after the cut and synced is kept, over the whole file.
  ecrire(m / "jamais", "enfin", Sync::fsync);
  m.oublier();
  EXPECT_EQ(arbre(m.point())["jamais"], "enfin");
}

TEST_F(CoupureFs, DataOfAFileOpenAcrossItsSyncIsWrittenWhole) {
  Montage m(false);
  ASSERT_TRUE(m.monte());
  Fd fd(::open((m / "journal").c_str(), O_RDWR | O_CREAT, 0644));
  ASSERT_GE(fd.get(), 0);
  const std::string un(70000, 'a');
  ASSERT_EQ(::pwrite(fd.get(), un.data(), un.size(), 0), static_cast<ssize_t>(un.size()));
  ASSERT_EQ(::fsync(fd.get()), 0);
  ASSERT_EQ(::pwrite(fd.get(), "b", 1, 100000), 1);  // leaves a hole, then forgotten
  char lu = 0;
  ASSERT_EQ(::pread(fd.get(), &lu, 1, 100000), 1);
  EXPECT_EQ(lu, 'b');
  m.oublier();
  EXPECT_EQ(arbre(m.point())["journal"], un);
}

// A file kept open and synced over and over (a database's log): each sync writes only what changed
// since the last one, and the cut must still leave exactly the last synced content.
TEST_F(CoupureFs, RepeatedSyncsOfAnOpenFileKeepExactlyTheLastSyncedContent) {
  const std::string base(70000, 'a');
  auto avec = [&](std::size_t position, const std::string& texte) { return std::string(base).replace(position, texte.size(), texte); };
  const struct {
    const char* nom;
    std::function<void(int)> apres_premier_sync;
    std::string apres_coupure;
  } cas[] = {
      {"a write in the middle, synced, then another one not synced",
       [](int fd) {
         ASSERT_EQ(::pwrite(fd, "b", 1, 10), 1);
         ASSERT_EQ(::fdatasync(fd), 0);
         ASSERT_EQ(::pwrite(fd, "c", 1, 20), 1);
       },
       avec(10, "b")},
      {"appends synced one by one, the last one not",
       [](int fd) {
         for (const std::string bout : {"x", "yy", "zzz"}) {
           ASSERT_GE(::lseek(fd, 0, SEEK_END), 0);
           ASSERT_EQ(::write(fd, bout.data(), bout.size()), static_cast<ssize_t>(bout.size()));
           if (bout != "zzz") {
             ASSERT_EQ(::fdatasync(fd), 0);
           }
         }
       },
       base + "xyy"},
      {"a shrink, then a write past the new end, synced: the hole is zeros",
       [](int fd) {
         ASSERT_EQ(::ftruncate(fd, 5), 0);
         ASSERT_EQ(::pwrite(fd, "XY", 2, 8), 2);
         ASSERT_EQ(::fsync(fd), 0);
       },
       std::string(5, 'a') + std::string(3, '\0') + "XY"},
      {"a shrink synced alone",
       [](int fd) {
         ASSERT_EQ(::ftruncate(fd, 3), 0);
         ASSERT_EQ(::fsync(fd), 0);
         ASSERT_EQ(::pwrite(fd, "perdu", 5, 3), 5);
       },
       "aaa"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Montage m(false);
    ASSERT_TRUE(m.monte());
    {
      Fd fd(::open((m / "journal").c_str(), O_RDWR | O_CREAT, 0644));
      ASSERT_GE(fd.get(), 0);
      ASSERT_EQ(::pwrite(fd.get(), base.data(), base.size(), 0), static_cast<ssize_t>(base.size()));
      ASSERT_EQ(::fsync(fd.get()), 0);
      c.apres_premier_sync(fd.get());
    }
    m.oublier();
    EXPECT_EQ(arbre(m.point())["journal"], c.apres_coupure);
  }
}

struct CasNoms {
  const char* nom;
  std::function<void(const Montage&)> faire;
  Arbre apres_coupure;
};

TEST_F(CoupureFs, StrictModeUndoesNameChangesWhoseFolderWasNotSynced) {
  const CasNoms cas[] = {
      {"a rename over a file, its folder not synced, gives the old file back and loses the copy",
       [](const Montage& m) {
         ecrire(m / "copie", "nouveau", Sync::fsync);
         std::filesystem::rename(m / "copie", m / "etat.json");
       },
       {{"etat.json", "ancien"}, {"d/", ""}}},
      {"the same rename followed by its folder's sync stands",
       [](const Montage& m) {
         ecrire(m / "copie", "nouveau", Sync::fsync);
         std::filesystem::rename(m / "copie", m / "etat.json");
         synchroniser_dossier(m.point());
       },
       {{"etat.json", "nouveau"}, {"d/", ""}}},
      {"a rename between folders needs both synced: the target's alone is not enough",
       [](const Montage& m) {
         std::filesystem::rename(m / "etat.json", m / "d/etat.json");
         synchroniser_dossier(m / "d");
       },
       {{"etat.json", "ancien"}, {"d/", ""}}},
      {"a rename between folders with both synced stands",
       [](const Montage& m) {
         std::filesystem::rename(m / "etat.json", m / "d/etat.json");
         synchroniser_dossier(m / "d");
         synchroniser_dossier(m.point());
       },
       {{"d/", ""}, {"d/etat.json", "ancien"}}},
      {"a removal not synced comes back, with its synced data",
       [](const Montage& m) {
         ecrire(m / "etat.json", "perdu", Sync::aucune);
         std::filesystem::remove(m / "etat.json");
         std::filesystem::remove(m / "d");
       },
       {{"etat.json", "ancien"}, {"d/", ""}}},
      {"a removal synced stays removed",
       [](const Montage& m) {
         std::filesystem::remove(m / "etat.json");
         synchroniser_dossier(m.point());
       },
       {{"d/", ""}}},
      {"a new folder whose parent was not synced goes with everything synced inside it",
       [](const Montage& m) {
         std::filesystem::create_directories(m / "n/o");
         ecrire(m / "n/o/f", "x", Sync::fsync);
         synchroniser_dossier(m / "n/o");
         synchroniser_dossier(m / "n");
       },
       {{"etat.json", "ancien"}, {"d/", ""}}},
      {"a new folder synced up to its parent stands",
       [](const Montage& m) {
         std::filesystem::create_directories(m / "n/o");
         ecrire(m / "n/o/f", "x", Sync::fsync);
         synchroniser_dossier(m / "n/o");
         synchroniser_dossier(m / "n");
         synchroniser_dossier(m.point());
       },
       {{"etat.json", "ancien"}, {"d/", ""}, {"n/", ""}, {"n/o/", ""}, {"n/o/f", "x"}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Montage m(true);
    ASSERT_TRUE(m.monte());
    ecrire(m / "etat.json", "ancien", Sync::fsync);
    std::filesystem::create_directory(m / "d");
    synchroniser_dossier(m.point());
    c.faire(m);
    m.oublier();
    EXPECT_EQ(arbre(m.point()), c.apres_coupure);
    // The bin is emptied by the cut and by syncs alike: nothing is left waiting.
    EXPECT_TRUE(std::filesystem::is_empty(m.dessous() / ".coupure-corbeille"));
  }
}

TEST_F(CoupureFs, WithoutStrictModeNamesStandWithoutAFolderSync) {
  Montage m(false);
  ASSERT_TRUE(m.monte());
  ecrire(m / "copie", "nouveau", Sync::fsync);
  std::filesystem::rename(m / "copie", m / "etat.json");
  std::filesystem::create_directory(m / "d");
  m.oublier();
  EXPECT_EQ(arbre(m.point()), (Arbre{{"etat.json", "nouveau"}, {"d/", ""}}));
}

}  // namespace
