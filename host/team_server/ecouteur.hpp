#pragma once
// The HTTP core: the loop that reads requests on one listening socket and hands complete ones
// to a bounded pool of threads, for one route table (the team server's, or the owner's bridge).
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/resultat.hpp"
#include "team_server/budget_corps.hpp"
#include "team_server/port_ecoute.hpp"
#include "team_server/table_routes.hpp"

namespace kovali::equipe {

// Settings of the loop; fixed in the program, smaller in tests.
struct ReglagesEcoute {
  int delai_lecture_ms = 5000;   // read and write timeouts of a connection (without progress)
  int delai_tete_ms = 10000;     // a head must be complete this long after the connection
  int delai_reponse_ms = 60000;  // a whole answer must be taken within this (more for a large one)
  std::size_t fils = 16;         // threads answering complete requests
  std::size_t connexions_max = 1024;  // beyond it, the oldest unfinished request makes room
  // One address holds no more: beyond it, that address's own oldest request or slowest
  // download makes room.
  std::size_t connexions_par_adresse = 128;
  // Descriptors never taken by connections, for the owner's own files and the program.
  std::size_t reserve_descripteurs = 256;
  ReglagesCorps corps{};  // bodies being received, all connections together
  // A body must arrive at this pace at least, plus a margin: no sender holds its share forever.
  std::size_t debit_corps_min = 32U << 10;  // bytes per second
  int marge_corps_ms = 10000;
  int tampon_envoi = 0;  // when > 0, the send buffer of each connection (tests: small)
};

// The loop ready to run: its sockets and threads exist, so a failure is known before start.
class Boucle;
struct BoucleEcoute {
  std::unique_ptr<Boucle> boucle;
  BoucleEcoute(std::unique_ptr<Boucle> b);
  BoucleEcoute(BoucleEcoute&&) noexcept;
  ~BoucleEcoute();
};

// Makes the loop for `ecoute`; a failure says why, to reject the command with.
Resultat<BoucleEcoute> preparer_boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, TableRoutes routes,
                                       ReglagesEcoute reglages = {});

// Runs until `running` is cleared or the loop fails (then `running` is cleared too); then
// closes the listener and waits for the answers in hand.
void executer_boucle(BoucleEcoute boucle);

}  // namespace kovali::equipe
