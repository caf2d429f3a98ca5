#pragma once
// The threads that answer complete requests for the HTTP core's loop. The loop sends the
// answers, so a slow reader holds no thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/boucle_evenements.hpp"
#include "team_server/budget_corps.hpp"
#include "team_server/reponse_lan.hpp"
#include "team_server/requete_lan.hpp"

namespace kovali::equipe {

// What goes on the wire: the head (with a body of the answer's own) then, for a shared body,
// the bytes where they live.
struct Envoi {
  std::string octets;
  std::shared_ptr<const void> garde;
  std::string_view suite;
  std::size_t taille() const { return octets.size() + suite.size(); }
};

Envoi en_envoi(ReponseLan reponse);

// Work for the pool and what it gives back: connections are named by descriptor and a
// number, so that a reused descriptor is never mistaken for the one that asked.
struct Travail {
  plateforme::DescripteurNatif fd;
  std::uint64_t numero;
  LanRequest requete;
  ReservationCorps reservation;
};
struct Termine {
  plateforme::DescripteurNatif fd;
  std::uint64_t numero;
  Envoi envoi;
};

class PoolReponses {
 public:
  // Throws std::system_error when a thread cannot be started (none is left running then).
  PoolReponses(std::size_t fils, std::function<ReponseLan(LanRequest)> repondre, plateforme::BoucleEvenements& boucle);
  ~PoolReponses();
  PoolReponses(const PoolReponses&) = delete;
  PoolReponses& operator=(const PoolReponses&) = delete;

  void confier(Travail travail);
  // Waits until every request handed over has its answer.
  void attendre_les_reponses();
  // The answers made since the last call; the loop is woken when one is ready.
  std::vector<Termine> recuperer();

 private:
  void arreter();
  void travailler();
  Envoi repondre_sans_exception(LanRequest requete);

  std::function<ReponseLan(LanRequest)> repondre_;
  plateforme::BoucleEvenements& boucle_;
  std::mutex mutex_;
  std::condition_variable signal_;
  std::condition_variable vide_;
  std::size_t occupes_ = 0;
  std::deque<Travail> travaux_;
  std::vector<Termine> termines_;
  bool fin_ = false;
  std::vector<std::thread> fils_;
};

}  // namespace kovali::equipe
