#include "app/wifi_runtime.hpp"

#include <chrono>

#include "platform/donnees_locales.hpp"
#include "team_server/etat_partage.hpp"

namespace kovali {

std::int64_t horloge_systeme_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

WifiRuntime::WifiRuntime()
    : state(std::make_shared<WifiStatePartage>()), dossier_local(plateforme::dossier_donnees_locales) {}

WifiRuntime::~WifiRuntime() {
  running->store(false);
  if (fil_accept.joinable()) fil_accept.join();
}

}  // namespace kovali
