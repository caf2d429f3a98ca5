/*
 * Runs each handed-over request on one of a fixed set of threads and queues the finished answers
 * for the event loop to collect. confier pushes onto travaux_ under mutex_ and wakes one worker.
 * The worker answers outside the lock, stores a Termine in termines_ and wakes the loop, whose
 * call to recuperer takes them all. occupes_ counts requests taken off the queue but not yet
 * answered, and attendre_les_reponses waits for it and the queue to reach zero together.
 */
#include "team_server/pool_reponses.hpp"

#include <iterator>

namespace kovali::equipe {

namespace {

constexpr std::string_view MSG_ERREUR_INTERNE = "Erreur interne du serveur Wi-Fi.";

}  // namespace

Envoi en_envoi(ReponseLan reponse) {
  // The guard of a shared body moves with the bytes it protects. A HEAD answer sends only the
  // head, whose Content-Length still tells the body's size.
  Envoi envoi{tete_reponse(reponse), std::move(reponse.garde_partage), {}};
  if (reponse.sans_corps) return envoi;
  if (reponse.partage) envoi.suite = reponse.corps_partage;
  else envoi.octets += reponse.corps;
  return envoi;
}

PoolReponses::PoolReponses(std::size_t fils, std::function<ReponseLan(LanRequest)> repondre,
                           plateforme::BoucleEvenements& boucle)
    : repondre_(std::move(repondre)), boucle_(boucle) {
  try {
    for (std::size_t i = 0; i < fils; ++i) fils_.emplace_back([this] { travailler(); });
  } catch (...) {
    // Sets fin_ and joins the threads already started, so a failed start leaves none running when
    // the exception goes on.
    arreter();
    throw;
  }
}

PoolReponses::~PoolReponses() { arreter(); }

void PoolReponses::confier(Travail travail) {
  {
    std::lock_guard verrou(mutex_);
    travaux_.push_back(std::move(travail));
  }
  signal_.notify_one();
}

void PoolReponses::attendre_les_reponses() {
  std::unique_lock verrou(mutex_);
  vide_.wait(verrou, [this] { return travaux_.empty() && occupes_ == 0; });
}

std::vector<Termine> PoolReponses::recuperer() {
  std::lock_guard verrou(mutex_);
  std::vector<Termine> termines(std::make_move_iterator(termines_.begin()), std::make_move_iterator(termines_.end()));
  termines_.clear();
  return termines;
}

void PoolReponses::arreter() {
  {
    std::lock_guard verrou(mutex_);
    fin_ = true;
  }
  signal_.notify_all();
  for (auto& fil : fils_) {
    if (fil.joinable()) fil.join();
  }
}

void PoolReponses::travailler() {
  while (true) {
    Travail travail;
    {
      std::unique_lock verrou(mutex_);
      signal_.wait(verrou, [this] { return fin_ || !travaux_.empty(); });
      // A worker returns only on an empty queue, so requests queued before arreter are still
      // answered.
      if (travaux_.empty()) return;  // asked to end and nothing left to answer
      travail = std::move(travaux_.front());
      travaux_.pop_front();
      ++occupes_;
    }
    Envoi envoi = repondre_sans_exception(std::move(travail.requete));
    // Dropping the reservation here gives the body's budget back before the loop collects the
    // answer.
    travail.reservation = ReservationCorps();  // the body is no longer needed
    travail.requete = LanRequest();
    {
      std::lock_guard verrou(mutex_);
      termines_.push_back({travail.fd, travail.numero, std::move(envoi)});
      --occupes_;
    }
    vide_.notify_all();
    boucle_.reveiller();
  }
}

Envoi PoolReponses::repondre_sans_exception(LanRequest requete) {
  try {
    return en_envoi(repondre_(std::move(requete)));
  } catch (const std::exception&) {
    // Out of memory or a library failure on one request: that request fails, not the program.
    return en_envoi(refus(500, MSG_ERREUR_INTERNE));
  }
}

}  // namespace kovali::equipe
