#pragma once
// Where the window is a browser's (Edge on Windows) the host does not own it and cannot see it
// close: it reads from outside whether the browser still runs on the program's own profile. Once
// the window has been seen open, a few closed readings in a row end the host: the loop finishes
// the answers in hand (a save the page sent completes) and the caller returns, so the team
// server's state is written and the server stopped as on any exit.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kovali::navigateur {

using LectureFenetre = std::function<bool()>;  // true while the window is open

struct ReglagesFinFenetre {
  std::chrono::milliseconds intervalle{1000};
  int lectures_fermee = 3;  // a browser that restarts itself (an update) reads closed a moment
};

// The rule alone, fed one reading at a time.
class RegleFinFenetre {
 public:
  explicit RegleFinFenetre(int lectures_fermee) : lectures_fermee_(lectures_fermee) {}
  // True when the host should end now.
  bool lire(bool ouverte);
  // A new window was asked for: it is waited for as at the start, however long it takes.
  void rouverte() { vue_ouverte_ = false; fermee_de_suite_ = 0; }

 private:
  int lectures_fermee_;
  bool vue_ouverte_ = false;  // never end before the window was there (Edge takes a while to start)
  int fermee_de_suite_ = 0;
};

// Reads the window on a thread of its own and clears `en_marche` when the rule says so.
class SurveillanceFenetre {
 public:
  SurveillanceFenetre(LectureFenetre lecture, std::shared_ptr<std::atomic<bool>> en_marche, ReglagesFinFenetre reglages = {});
  ~SurveillanceFenetre();
  SurveillanceFenetre(const SurveillanceFenetre&) = delete;
  SurveillanceFenetre& operator=(const SurveillanceFenetre&) = delete;

  // A second start asks for the window. False once the host is ending: too late to show it.
  bool rouvrir();
  // Whether the host is ending because the window closed.
  bool fenetre_fermee() const { return fermee_.load(); }

 private:
  void surveiller();

  LectureFenetre lecture_;
  std::shared_ptr<std::atomic<bool>> en_marche_;
  ReglagesFinFenetre reglages_;
  std::mutex mutex_;
  std::condition_variable reveil_;
  RegleFinFenetre regle_;
  bool arret_ = false;
  std::atomic<bool> fermee_{false};
  std::thread fil_;  // last: starts once everything it reads exists
};

}  // namespace kovali::navigateur
