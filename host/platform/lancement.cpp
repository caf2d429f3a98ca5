#include "platform/lancement.hpp"

#include <cerrno>
#include <cstring>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/texte_systeme.hpp"
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace kovali::plateforme {

#ifdef _WIN32

namespace {

// ShellExecuteW reports success as a value above 32; below, the reason is in GetLastError.
Resultat<void> executer(const std::wstring& fichier, const std::wstring& parametres) {
  const auto resultat = reinterpret_cast<INT_PTR>(::ShellExecuteW(
      nullptr, L"open", fichier.c_str(), parametres.empty() ? nullptr : parametres.c_str(), nullptr, SW_SHOWNORMAL));
  if (resultat > 32) return {};
  const DWORD code = ::GetLastError();
  return Echec{description_erreur_windows(code != 0 ? code : static_cast<DWORD>(resultat))};
}

}  // namespace

std::wstring argument_ligne_commande(std::string_view argument) {
  const std::wstring large = vers_utf16(argument);
  if (!large.empty() && large.find_first_of(L" \t\n\v\"") == std::wstring::npos) return large;
  // The rules of CommandLineToArgvW: backslashes double only before a quote or the closing quote.
  std::wstring cite = L"\"";
  std::size_t barres = 0;
  for (const wchar_t c : large) {
    if (c == L'\\') {
      ++barres;
      continue;
    }
    cite.append(c == L'"' ? barres * 2 + 1 : barres, L'\\');
    barres = 0;
    cite.push_back(c);
  }
  cite.append(barres * 2, L'\\');
  cite.push_back(L'"');
  return cite;
}

Resultat<void> lancer_detache(std::string_view programme, std::span<const std::string> arguments) {
  std::wstring parametres;
  for (const auto& argument : arguments) {
    if (!parametres.empty()) parametres.push_back(L' ');
    parametres += argument_ligne_commande(argument);
  }
  return executer(vers_utf16(programme), parametres);
}

// No command interpreter in between: "&" or "|" in a URL stays part of the URL.
Resultat<void> ouvrir_avec_le_systeme(std::string_view cible) { return executer(vers_utf16(cible), {}); }

#else

Resultat<void> lancer_detache(std::string_view programme, std::span<const std::string> arguments) {
  std::vector<std::string> textes{std::string(programme)};
  textes.insert(textes.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& texte : textes) argv.push_back(texte.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int erreur = ::posix_spawnp(&pid, textes.front().c_str(), nullptr, nullptr, argv.data(), environ);
  if (erreur != 0) return Echec{std::strerror(erreur)};
  std::thread([pid] {
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

Resultat<void> ouvrir_avec_le_systeme(std::string_view cible) {
  const std::string argument(cible);
  return lancer_detache("xdg-open", std::span(&argument, 1));
}

#endif

Resultat<void> lancer_detache(std::string_view programme, std::string_view argument) {
  const std::string un(argument);
  return lancer_detache(programme, std::span(&un, 1));
}

}  // namespace kovali::plateforme
