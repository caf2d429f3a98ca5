#include "browser_mode/fin_fenetre.hpp"

namespace kovali::navigateur {

bool RegleFinFenetre::lire(bool ouverte) {
  if (ouverte) {
    vue_ouverte_ = true;
    fermee_de_suite_ = 0;
    return false;
  }
  if (!vue_ouverte_) return false;
  return ++fermee_de_suite_ >= lectures_fermee_;
}

SurveillanceFenetre::SurveillanceFenetre(LectureFenetre lecture, std::shared_ptr<std::atomic<bool>> en_marche,
                                         ReglagesFinFenetre reglages)
    : lecture_(std::move(lecture)),
      en_marche_(std::move(en_marche)),
      reglages_(reglages),
      regle_(reglages.lectures_fermee),
      fil_([this] { surveiller(); }) {}

SurveillanceFenetre::~SurveillanceFenetre() {
  {
    std::lock_guard verrou(mutex_);
    arret_ = true;
  }
  reveil_.notify_all();
  fil_.join();
}

bool SurveillanceFenetre::rouvrir() {
  std::lock_guard verrou(mutex_);
  if (fermee_.load()) return false;
  regle_.rouverte();
  return true;
}

void SurveillanceFenetre::surveiller() {
  std::unique_lock verrou(mutex_);
  while (!arret_ && en_marche_->load()) {
    reveil_.wait_for(verrou, reglages_.intervalle, [this] { return arret_; });
    if (arret_) return;
    // The reading touches the file system: not under the lock a second start waits on.
    verrou.unlock();
    const bool ouverte = lecture_();
    verrou.lock();
    if (arret_) return;
    if (regle_.lire(ouverte)) {
      fermee_.store(true);
      en_marche_->store(false);
      return;
    }
  }
}

}  // namespace kovali::navigateur
