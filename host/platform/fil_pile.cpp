#include "platform/fil_pile.hpp"

#include <pthread.h>

namespace kovali::plateforme {

namespace {

// Owns the attribute object for the duration of one thread creation.
class AttributsFil {
 public:
  AttributsFil() { valide_ = ::pthread_attr_init(&attributs_) == 0; }
  ~AttributsFil() {
    if (valide_) ::pthread_attr_destroy(&attributs_);
  }
  AttributsFil(const AttributsFil&) = delete;
  AttributsFil& operator=(const AttributsFil&) = delete;
  bool valide() const { return valide_; }
  pthread_attr_t* get() { return &attributs_; }

 private:
  pthread_attr_t attributs_{};
  bool valide_ = false;
};

void* lancer(void* argument) {
  (*static_cast<const std::function<void()>*>(argument))();
  return nullptr;
}

}  // namespace

bool executer_avec_pile(std::size_t octets, const std::function<void()>& travail) {
  AttributsFil attributs;
  if (!attributs.valide() || ::pthread_attr_setstacksize(attributs.get(), octets) != 0) return false;
  pthread_t fil{};
  auto* argument = const_cast<std::function<void()>*>(&travail);
  if (::pthread_create(&fil, attributs.get(), lancer, argument) != 0) return false;
  ::pthread_join(fil, nullptr);
  return true;
}

}  // namespace kovali::plateforme
