#pragma once
// Sets or removes an environment variable for a test, in UTF-8 on every system (the wide
// environment on Windows, which the host reads there).
#include <string>

#ifdef _WIN32
#include <cstdlib>

#include "platform/texte_systeme.hpp"
#else
#include <cstdlib>
#endif

namespace kovali::essai {

inline void definir_variable(const char* nom, const std::string& valeur) {
#ifdef _WIN32
  ::_wputenv_s(plateforme::vers_utf16(nom).c_str(), plateforme::vers_utf16(valeur).c_str());
#else
  ::setenv(nom, valeur.c_str(), 1);
#endif
}

inline void retirer_variable(const char* nom) {
#ifdef _WIN32
  ::_wputenv_s(plateforme::vers_utf16(nom).c_str(), L"");
#else
  ::unsetenv(nom);
#endif
}

}  // namespace kovali::essai
