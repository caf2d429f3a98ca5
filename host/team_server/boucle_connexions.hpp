#pragma once
// The HTTP core's loop and the state machine of its connections: accepted, reading a request,
// handed to the pool, writing its answer, draining what a refused request still sends, closed.
// Private to the core: ecouteur.hpp is its face.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/boucle_evenements.hpp"
#include "team_server/budget_corps.hpp"
#include "team_server/ecouteur.hpp"
#include "team_server/pool_reponses.hpp"
#include "team_server/requete_lan.hpp"

namespace kovali::equipe {

// A connection younger than this is never pushed out to make room: a burst of real phones
// does not push itself out.
inline constexpr auto AGE_MIN_EVICTION = std::chrono::milliseconds(500);

class Boucle {
  using Horloge = std::chrono::steady_clock;
  using Fd = plateforme::DescripteurNatif;
  using BoucleEvenements = plateforme::BoucleEvenements;

 public:
  Boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, TableRoutes routes, ReglagesEcoute reglages);
  // False when the event loop could not be made or could not watch the listener.
  bool valide() const { return prete_; }

  void executer();

 private:
  // vidange: the answer went out before the request's body was read; what the peer still
  // sends is read and dropped, so that closing does not reset the connection before the peer
  // has read its answer.
  enum class Phase { lecture, traitement, ecriture, vidange };
  struct Connexion {
    Prise prise;
    std::uint64_t numero = 0;
    std::string adresse;
    Phase phase = Phase::lecture;
    LectureRequete lecture;
    ReservationCorps reservation;
    bool reservation_faite = false;
    std::size_t recus = 0;                 // bytes read on this connection
    Horloge::time_point debut_corps;       // when its body's size was known
    Horloge::time_point echeance_corps;    // the whole body must be in by then
    Horloge::time_point ouverte;
    Horloge::time_point derniere_activite;
    Horloge::time_point debut_envoi;
    Envoi sortie;
    std::size_t envoyes = 0;
    bool corps_non_lu = false;       // answered before its body was read: drained before closing
    unsigned interet = 0;            // what the event loop watches on its socket; 0: not registered
    bool en_lecture = false;         // waiting for more of its request, listed in `en_lecture_`
    std::list<Fd>::iterator place;  // in `en_lecture_` while `en_lecture`
  };
  using Iterateur = std::unordered_map<Fd, Connexion>::iterator;

  void armer_ecoute();

  // Who makes room: the oldest connection still sending its request, else the download taken
  // most slowly (bytes per second since its answer began), the oldest when equal. For the
  // cap of all connections, only one older than AGE_MIN_EVICTION (a burst of phones does not
  // push itself out); for an address's own cap (`adresse` given), any of that address's.
  std::optional<Iterateur> victime_sous_pression(const std::string* adresse);

  void accepter();

  // Tells the event loop what to watch on a connection's socket (0: nothing); false when the
  // system refused.
  bool surveiller(Iterateur it, unsigned interet);

  // Part of the request is still to come: the connection joins those being received.
  void attendre_la_suite(Iterateur it);

  void traiter(const BoucleEvenements::Evenement& e);

  void lire(Iterateur it);

  // Once the head is read, the route table sees it before anything is kept for the body (it
  // may refuse at once, or name the body's length); then the body's size is taken from the
  // shared budget; when the budget is spent the request is refused at once rather than
  // buffered. A small body makes room by pushing out the slowest holder of the busiest other
  // address; a large one is refused.
  bool reserver(Iterateur it);

  // False when no holder of a body may be pushed out for `demandeur`.
  bool evincer_un_detenteur(Iterateur demandeur);

  // A short body is processed as received; an incomplete head gets no answer.
  void fin_de_flux(Iterateur it);

  void quitter_la_lecture(Connexion& c);

  // An answer that needs no wait is given here; any other goes to the pool.
  void confier(Iterateur it);

  void repondre_directement(Iterateur it, const ReponseLan& reponse);

  void envoyer_terminees();

  void commencer_envoi(Iterateur it, Envoi envoi);

  void ecrire(Iterateur it) { ecrire_ce_qui_passe(it); }

  // Sends what the socket takes now; true when more remains (the connection is still open).
  bool ecrire_ce_qui_passe(Iterateur it);

  // Reads and drops what the peer still sends, until it closes (or the inactivity limit).
  void vider(Iterateur it);

  void fermer(Iterateur it);

  void couper_echues();

  Prise ecoute_;
  std::shared_ptr<std::atomic<bool>> running_;
  ReglagesEcoute reglages_;
  std::size_t cap_ = 1;
  BoucleEvenements boucle_;
  std::shared_ptr<BudgetCorps> budget_;
  TableRoutes routes_;  // the head's examination and the answers given without the pool
  std::unordered_map<Fd, Connexion> connexions_;
  std::list<Fd> en_lecture_;  // connections still receiving, oldest first
  std::unordered_map<std::string, std::size_t> compte_par_adresse_;  // open connections per peer address
  std::uint64_t numero_ = 0;
  bool prete_ = false;
  bool ecoute_armee_ = false;
  Horloge::time_point pause_accept_jusqua_{};
  // Last: destroyed first, so answers in hand finish before the connections go.
  PoolReponses pool_;
};

}  // namespace kovali::equipe
