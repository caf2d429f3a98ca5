#include "platform/instance_unique.hpp"

#ifdef _WIN32
#include <windows.h>

#include <thread>
#endif

namespace kovali::plateforme {

#ifdef _WIN32

namespace {

// "Local\": this session only; another user's program on the same computer is another instance.
constexpr const wchar_t* NOM_VERROU = L"Local\\KOVALI-Moziba-Pro";
constexpr const wchar_t* NOM_DEMANDE = L"Local\\KOVALI-Moziba-Pro-afficher";

struct Poignee {
  HANDLE h = nullptr;
  Poignee() = default;
  explicit Poignee(HANDLE valeur) : h(valeur) {}
  Poignee(const Poignee&) = delete;
  Poignee& operator=(const Poignee&) = delete;
  ~Poignee() {
    if (h) CloseHandle(h);
  }
};

}  // namespace

struct InstanceUnique::Etat {
  Poignee verrou;
  bool seconde = false;
  Poignee demande;  // auto-reset: one wake-up per request
  Poignee arret;    // manual-reset: ends the listening thread
  std::thread ecoute;
};

InstanceUnique::InstanceUnique() : etat_(std::make_unique<Etat>()) {
  etat_->verrou.h = CreateMutexW(nullptr, FALSE, NOM_VERROU);
  etat_->seconde = etat_->verrou.h != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  etat_->demande.h = CreateEventW(nullptr, FALSE, FALSE, NOM_DEMANDE);
}

InstanceUnique::~InstanceUnique() {
  if (etat_->ecoute.joinable()) {
    SetEvent(etat_->arret.h);
    etat_->ecoute.join();
  }
}

bool InstanceUnique::seconde() const { return etat_->seconde; }

bool InstanceUnique::demander_affichage() const {
  return etat_->demande.h != nullptr && SetEvent(etat_->demande.h) != 0;
}

void InstanceUnique::ecouter(std::function<void()> afficher) {
  if (etat_->ecoute.joinable() || !etat_->demande.h) return;
  etat_->arret.h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!etat_->arret.h) return;
  etat_->ecoute = std::thread([demande = etat_->demande.h, arret = etat_->arret.h, afficher = std::move(afficher)] {
    const HANDLE attente[2] = {arret, demande};
    while (WaitForMultipleObjects(2, attente, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) afficher();
  });
}

#else

struct InstanceUnique::Etat {};

InstanceUnique::InstanceUnique() : etat_(std::make_unique<Etat>()) {}
InstanceUnique::~InstanceUnique() = default;
bool InstanceUnique::seconde() const { return false; }
bool InstanceUnique::demander_affichage() const { return false; }
void InstanceUnique::ecouter(std::function<void()>) {}

#endif

}  // namespace kovali::plateforme
