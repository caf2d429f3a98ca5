#pragma once
// One program per session where the window is a browser's (Windows): the first start holds a named
// mutex; a later start finds it, asks the first to show its window (a named event the first waits
// on) and leaves. Elsewhere every start is the first.
#include <functional>
#include <memory>

namespace kovali::plateforme {

class InstanceUnique {
 public:
  InstanceUnique();
  ~InstanceUnique();
  InstanceUnique(const InstanceUnique&) = delete;
  InstanceUnique& operator=(const InstanceUnique&) = delete;

  // Whether another start of the program runs in this session.
  bool seconde() const;
  // From a later start: asks the first to show its window. False when it could not be asked.
  bool demander_affichage() const;
  // From the first start: `afficher` runs (on a thread of its own) each time a later start asks.
  void ecouter(std::function<void()> afficher);

 private:
  struct Etat;
  std::unique_ptr<Etat> etat_;
};

}  // namespace kovali::plateforme
