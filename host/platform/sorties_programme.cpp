#include "platform/sorties_programme.hpp"

#include <atomic>
#include <iostream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "app/descripteur.hpp"
#include "platform/donnees_locales.hpp"
#include "platform/texte_systeme.hpp"
#endif

namespace kovali::plateforme {

namespace {
constexpr std::size_t TAILLE_MESSAGE_MAX = 1024;
}

void MemoireMessages::garder(char c) {
  if (c == '\n' || c == '\r') {
    if (!ligne_.empty()) dernier_ = std::move(ligne_);
    ligne_.clear();
  } else if (ligne_.size() < TAILLE_MESSAGE_MAX) {
    ligne_.push_back(c);
  }
}

std::string MemoireMessages::dernier() const { return ligne_.empty() ? dernier_ : ligne_; }

int MemoireMessages::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  garder(static_cast<char>(c));
  return suite_ ? suite_->sputc(static_cast<char>(c)) : c;
}

std::streamsize MemoireMessages::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) garder(s[i]);
  return suite_ ? suite_->sputn(s, n) : n;
}

int MemoireMessages::sync() { return suite_ ? suite_->pubsync() : 0; }

void tourner_journal(const std::filesystem::path& chemin, std::uintmax_t taille_max) {
  std::error_code erreur;
  const auto taille = std::filesystem::file_size(chemin, erreur);
  if (erreur || taille <= taille_max) return;
  auto ancien = chemin;
  ancien += ".1";
  std::filesystem::rename(chemin, ancien, erreur);
}

bool avertir_si_personne_ne_lit(Destination destination, bool demarre, std::string_view message,
                                const Avertisseur& avertir) {
  if (destination != Destination::journal || demarre || message.empty() || !avertir) return false;
  avertir(message);
  return true;
}

#ifdef _WIN32

namespace {

constexpr std::uintmax_t TAILLE_JOURNAL_MAX = 1024 * 1024;

Destination destination_choisie = Destination::redirection;
std::atomic<bool> demarre{false};
MemoireMessages* memoire_erreurs = nullptr;
std::streambuf* erreurs_origine = nullptr;

bool flux_valide(DWORD quel) {
  const HANDLE h = GetStdHandle(quel);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void boite_de_message(std::string_view message) {
  const std::wstring titre = vers_utf16(descripteur::NOM_PRODUIT);
  const std::wstring texte = vers_utf16(message);
  MessageBoxW(nullptr, texte.c_str(), titre.c_str(), MB_OK | MB_ICONERROR);
}

void a_la_fin() {
  std::cerr.flush();
  if (!memoire_erreurs) return;
  // The keeper goes before the streams' own end, which still flushes them.
  std::cerr.rdbuf(erreurs_origine);
  avertir_si_personne_ne_lit(destination_choisie, demarre, memoire_erreurs->dernier(), boite_de_message);
}

// The log under the program's data folder; nothing (the streams stay unread) if it cannot be made.
void vers_journal() {
  const auto base = dossier_donnees_locales();
  if (!base) return;
  const auto dossier = *base / "KOVALI" / std::string(descripteur::IDENTIFIANT_APPLICATION);
  std::error_code erreur;
  std::filesystem::create_directories(dossier, erreur);
  const auto chemin = dossier / "kovali.log";
  tourner_journal(chemin, TAILLE_JOURNAL_MAX);
  _wfreopen(chemin.c_str(), L"a", stdout);
  _wfreopen(chemin.c_str(), L"a", stderr);
}

}  // namespace

void preparer_sorties(bool console) {
  const bool redirige = flux_valide(STD_OUTPUT_HANDLE) || flux_valide(STD_ERROR_HANDLE);
  if (console) {
    destination_choisie = Destination::console;
    if (!redirige && (AttachConsole(ATTACH_PARENT_PROCESS) || AllocConsole())) {
      std::freopen("CONOUT$", "w", stdout);
      std::freopen("CONOUT$", "w", stderr);
    }
    // French messages are UTF-8 bytes: the console must read them so.
    SetConsoleOutputCP(CP_UTF8);
  } else if (redirige) {
    destination_choisie = Destination::redirection;
  } else {
    destination_choisie = Destination::journal;
    vers_journal();
  }
  erreurs_origine = std::cerr.rdbuf();
  static MemoireMessages memoire(erreurs_origine);
  memoire_erreurs = &memoire;
  std::cerr.rdbuf(&memoire);
  std::atexit(a_la_fin);
}

void demarrage_reussi() { demarre = true; }

#else

void preparer_sorties(bool) {}
void demarrage_reussi() {}

#endif

}  // namespace kovali::plateforme
