#include "platform/profil_navigateur.hpp"

#include <string_view>
#include <system_error>

#include "platform/fichiers.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string>
#endif

namespace kovali::plateforme {

namespace {

// The browser takes a profile with this marker as already introduced, and these preferences as
// its own: the window opens on the program, not on a welcome tour or a translation bar.
constexpr std::string_view PREFERENCES_INITIALES =
    R"({"browser":{"has_seen_welcome_page":true,"check_default_browser":false},)"
    R"("translate":{"enabled":false},"signin":{"allowed":false},"sync":{"requested":false}})";

bool existe(const std::filesystem::path& chemin) {
  std::error_code erreur;
  return std::filesystem::exists(chemin, erreur);
}

}  // namespace

Resultat<void> preparer_profil_navigateur(const std::filesystem::path& profil) {
  const auto preferences = profil / "Default" / "Preferences";
  if (existe(preferences)) return {};
  if (auto r = ecrire_fichier_remplacant(preferences, PREFERENCES_INITIALES); !r.ok()) return r;
  if (!existe(profil / "First Run")) return ecrire_fichier_remplacant(profil / "First Run", "");
  return {};
}

#ifdef _WIN32

bool navigateur_ouvert_sur(const std::filesystem::path& profil) {
  // The browser keeps its lock file open without sharing it for writing, and the file goes with it.
  const auto verrou = profil / L"lockfile";
  HANDLE h = CreateFileW(verrou.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(h);
  return false;
}

#else

bool navigateur_ouvert_sur(const std::filesystem::path& profil) {
  // The lock is a link to "<machine>-<process>"; a browser that was killed leaves it behind.
  std::error_code erreur;
  const auto cible = std::filesystem::read_symlink(profil / "SingletonLock", erreur);
  if (erreur) return false;
  const std::string texte = cible.string();
  const auto tiret = texte.rfind('-');
  if (tiret == std::string::npos) return false;
  std::array<char, 256> machine{};
  if (::gethostname(machine.data(), machine.size() - 1) != 0) return true;
  // Another machine's browser (a shared folder) cannot be checked: taken as open.
  if (std::string_view(texte).substr(0, tiret) != machine.data()) return true;
  pid_t processus = 0;
  const auto [fin, ec] = std::from_chars(texte.data() + tiret + 1, texte.data() + texte.size(), processus);
  if (ec != std::errc{} || fin != texte.data() + texte.size() || processus <= 0) return false;
  return ::kill(processus, 0) == 0 || errno == EPERM;
}

#endif

}  // namespace kovali::plateforme
