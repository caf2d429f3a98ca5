#include "team_server/ecouteur.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/boucle_evenements.hpp"
#include "platform/limite_fichiers.hpp"
#include "platform/reseau.hpp"

namespace kovali::equipe {

namespace {

namespace pf = plateforme;
using Horloge = std::chrono::steady_clock;
using pf::BoucleEvenements;
using Fd = pf::DescripteurNatif;
constexpr int PAUSE_BOUCLE_MS = 30;
constexpr auto PAUSE_ECHEC_ACCEPT = std::chrono::milliseconds(60);
constexpr auto INTERVALLE_ECHEANCES = std::chrono::milliseconds(100);
// A connection younger than this is never pushed out to make room: a burst of real phones
// does not push itself out.
constexpr auto AGE_MIN_EVICTION = std::chrono::milliseconds(500);
constexpr std::string_view MSG_OCCUPE = "Serveur occupé : trop de données reçues à la fois. Réessayez dans un instant.";
constexpr std::string_view MSG_ERREUR_INTERNE = "Erreur interne du serveur Wi-Fi.";

// One listening attempt on every interface; the socket error of the failed step otherwise.
std::variant<Prise, int> ecouter_sur(std::uint16_t port) {
  Prise prise = pf::prise_tcp();
  if (!prise.valide()) return pf::derniere_erreur_reseau();
  if (const int erreur = pf::ecouter(prise, 0, port, pf::ATTENTE_MAXIMALE); erreur != 0) return erreur;
  return prise;
}

// What goes on the wire: the head (with a body of the answer's own) then, for a shared body,
// the bytes where they live.
struct Envoi {
  std::string octets;
  std::shared_ptr<const void> garde;
  std::string_view suite;
  std::size_t taille() const { return octets.size() + suite.size(); }
};

Envoi en_envoi(ReponseLan reponse) {
  Envoi envoi{tete_reponse(reponse), std::move(reponse.garde_partage), {}};
  if (reponse.sans_corps) return envoi;
  if (reponse.partage) envoi.suite = reponse.corps_partage;
  else envoi.octets += reponse.corps;
  return envoi;
}

// Work for the pool and what it gives back: connections are named by descriptor and a
// number, so that a reused descriptor is never mistaken for the one that asked.
struct Travail {
  Fd fd;
  std::uint64_t numero;
  LanRequest requete;
  ReservationCorps reservation;
};
struct Termine {
  Fd fd;
  std::uint64_t numero;
  Envoi envoi;
};

// Answers complete requests; the loop sends the answers, so a slow reader holds no thread.
class PoolReponses {
 public:
  PoolReponses(std::size_t fils, std::function<ReponseLan(LanRequest)> repondre, BoucleEvenements& boucle)
      : repondre_(std::move(repondre)), boucle_(boucle) {
    try {
      for (std::size_t i = 0; i < fils; ++i) fils_.emplace_back([this] { travailler(); });
    } catch (...) {
      arreter();
      throw;
    }
  }
  ~PoolReponses() { arreter(); }
  PoolReponses(const PoolReponses&) = delete;
  PoolReponses& operator=(const PoolReponses&) = delete;

  void confier(Travail travail) {
    {
      std::lock_guard verrou(mutex_);
      travaux_.push_back(std::move(travail));
    }
    signal_.notify_one();
  }
  // Waits until every request handed over has its answer.
  void attendre_les_reponses() {
    std::unique_lock verrou(mutex_);
    vide_.wait(verrou, [this] { return travaux_.empty() && occupes_ == 0; });
  }
  std::vector<Termine> recuperer() {
    std::lock_guard verrou(mutex_);
    std::vector<Termine> termines(std::make_move_iterator(termines_.begin()), std::make_move_iterator(termines_.end()));
    termines_.clear();
    return termines;
  }

 private:
  void arreter() {
    {
      std::lock_guard verrou(mutex_);
      fin_ = true;
    }
    signal_.notify_all();
    for (auto& fil : fils_) {
      if (fil.joinable()) fil.join();
    }
  }

  void travailler() {
    while (true) {
      Travail travail;
      {
        std::unique_lock verrou(mutex_);
        signal_.wait(verrou, [this] { return fin_ || !travaux_.empty(); });
        if (travaux_.empty()) return;  // asked to end and nothing left to answer
        travail = std::move(travaux_.front());
        travaux_.pop_front();
        ++occupes_;
      }
      Envoi envoi = repondre_sans_exception(std::move(travail.requete));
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

  Envoi repondre_sans_exception(LanRequest requete) {
    try {
      return en_envoi(repondre_(std::move(requete)));
    } catch (const std::exception&) {
      // Out of memory or a library failure on one request: that request fails, not the program.
      return en_envoi(refus(500, MSG_ERREUR_INTERNE));
    }
  }

  std::function<ReponseLan(LanRequest)> repondre_;
  BoucleEvenements& boucle_;
  std::mutex mutex_;
  std::condition_variable signal_;
  std::condition_variable vide_;
  std::size_t occupes_ = 0;
  std::deque<Travail> travaux_;
  std::vector<Termine> termines_;
  bool fin_ = false;
  std::vector<std::thread> fils_;
};

}  // namespace

class Boucle {
 public:
  Boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, TableRoutes routes, ReglagesEcoute reglages)
      : ecoute_(std::move(ecoute)),
        running_(std::move(running)),
        reglages_(reglages),
        budget_(std::make_shared<BudgetCorps>(reglages.corps)),
        routes_(routes),
        pool_(reglages.fils, std::move(routes.repondre), boucle_) {
    // The cap stays well below the open-file limit: the rest is the owner's.
    const std::size_t limite = plateforme::relever_limite_fichiers();
    const std::size_t disponibles = limite > reglages_.reserve_descripteurs ? limite - reglages_.reserve_descripteurs : 0;
    cap_ = std::max<std::size_t>(1, std::min({reglages_.connexions_max, disponibles, limite / 2}));
  }
  bool valide() const { return boucle_.valide(); }

  void executer() {
    if (!boucle_.ajouter(ecoute_.get(), BoucleEvenements::lecture)) {
      running_->store(false);
      return;
    }
    ecoute_armee_ = true;
    std::vector<BoucleEvenements::Evenement> evenements;
    auto prochaines_echeances = Horloge::now();
    while (running_->load()) {
      armer_ecoute();
      if (!boucle_.attendre(evenements, PAUSE_BOUCLE_MS)) {
        running_->store(false);  // the status now says the server stopped
        break;
      }
      for (const auto& e : evenements) {
        if (e.fd == ecoute_.get()) accepter();
        else traiter(e);
      }
      envoyer_terminees();
      if (Horloge::now() >= prochaines_echeances) {
        couper_echues();
        prochaines_echeances = Horloge::now() + INTERVALLE_ECHEANCES;
      }
    }
    // Requests still being read get no answer; those handed over are answered with what the
    // peers' sockets take at once.
    ecoute_.fermer();
    pool_.attendre_les_reponses();
    envoyer_terminees();
  }

  ~Boucle() = default;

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

  void armer_ecoute() {
    const bool voulue = connexions_.size() < cap_ || victime_sous_pression(nullptr).has_value();
    const bool permise = Horloge::now() >= pause_accept_jusqua_;
    const bool armer = voulue && permise;
    if (armer == ecoute_armee_) return;
    boucle_.modifier(ecoute_.get(), armer ? BoucleEvenements::lecture : 0);
    ecoute_armee_ = armer;
  }

  // Who makes room: the oldest connection still sending its request, else the download taken
  // most slowly (bytes per second since its answer began), the oldest when equal. For the
  // cap of all connections, only one older than AGE_MIN_EVICTION (a burst of phones does not
  // push itself out); for an address's own cap (`adresse` given), any of that address's.
  std::optional<Iterateur> victime_sous_pression(const std::string* adresse) {
    const auto maintenant = Horloge::now();
    auto assez_agee = [&](Horloge::time_point depuis) { return adresse != nullptr || maintenant - depuis >= AGE_MIN_EVICTION; };
    for (const Fd fd : en_lecture_) {
      const auto it = connexions_.find(fd);
      if (adresse != nullptr && it->second.adresse != *adresse) continue;
      if (assez_agee(it->second.ouverte)) return it;
      if (adresse == nullptr) break;  // oldest first: the next ones are younger still
    }
    std::optional<Iterateur> choisie;
    double debit_choisi = 0;
    for (auto it = connexions_.begin(); it != connexions_.end(); ++it) {
      const Connexion& c = it->second;
      if (c.phase != Phase::ecriture || (adresse != nullptr && c.adresse != *adresse) || !assez_agee(c.debut_envoi)) continue;
      const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(maintenant - c.debut_envoi).count();
      const double debit = static_cast<double>(c.envoyes) / static_cast<double>(std::max<std::int64_t>(age, 1));
      if (!choisie || debit < debit_choisi || (debit == debit_choisi && c.debut_envoi < (*choisie)->second.debut_envoi)) {
        choisie = it;
        debit_choisi = debit;
      }
    }
    return choisie;
  }

  void accepter() {
    while (true) {
      if (connexions_.size() >= cap_) {
        // Full: a dribbling request or a stalled download makes room, so that neither can
        // keep a phone out; none old enough, the rest waits.
        const auto victime = victime_sous_pression(nullptr);
        if (!victime) return;
        fermer(*victime);
      }
      std::string adresse;
      Prise client = pf::accepter(ecoute_, true, &adresse);
      if (!client.valide()) {
        const int erreur = pf::derniere_erreur_reseau();
        if (pf::erreur_bloquerait(erreur)) return;
        if (pf::erreur_interrompue(erreur) || pf::erreur_connexion_coupee(erreur)) continue;
        // Out of descriptors or memory: stop accepting for a moment instead of spinning.
        pause_accept_jusqua_ = Horloge::now() + PAUSE_ECHEC_ACCEPT;
        return;
      }
      if (compte_par_adresse_[adresse] >= reglages_.connexions_par_adresse) {
        const auto victime = victime_sous_pression(&adresse);
        if (!victime) continue;  // all of its connections are being answered: the new one is dropped
        fermer(*victime);
      }
      if (reglages_.tampon_envoi > 0) pf::regler_tampon_envoi(client.get(), reglages_.tampon_envoi);
      const Fd fd = client.get();
      const auto maintenant = Horloge::now();
      const auto it = connexions_.try_emplace(fd).first;
      Connexion& c = it->second;
      c.prise = std::move(client);
      c.numero = ++numero_;
      ++compte_par_adresse_[adresse];
      c.adresse = std::move(adresse);
      c.ouverte = maintenant;
      c.derniere_activite = maintenant;
      // A client speaks as soon as it is connected: its request is often in already, and a
      // small answer then leaves before the event loop ever watches the connection.
      lire(it);
    }
  }

  // Tells the event loop what to watch on a connection's socket (0: nothing); false when the
  // system refused.
  bool surveiller(Iterateur it, unsigned interet) {
    Connexion& c = it->second;
    if (c.interet == interet) return true;
    bool fait = true;
    if (c.interet == 0) fait = boucle_.ajouter(it->first, interet);
    else if (interet == 0) boucle_.retirer(it->first);
    else fait = boucle_.modifier(it->first, interet);
    if (fait) c.interet = interet;
    return fait;
  }

  // Part of the request is still to come: the connection joins those being received.
  void attendre_la_suite(Iterateur it) {
    Connexion& c = it->second;
    if (!c.en_lecture) {
      c.place = en_lecture_.insert(en_lecture_.end(), it->first);
      c.en_lecture = true;
    }
    if (!surveiller(it, BoucleEvenements::lecture)) fermer(it);
  }

  void traiter(const BoucleEvenements::Evenement& e) {
    const auto it = connexions_.find(e.fd);
    if (it == connexions_.end()) return;
    if (it->second.phase == Phase::lecture && e.lisible) lire(it);
    else if (it->second.phase == Phase::vidange && e.lisible) vider(it);
    else if (it->second.phase == Phase::ecriture && e.inscriptible) ecrire(it);
  }

  void lire(Iterateur it) {
    Connexion& c = it->second;
    char morceau[TAILLE_MORCEAU];
    while (true) {
      const long n = pf::recevoir(it->first, morceau, sizeof morceau);
      if (n > 0) {
        c.derniere_activite = Horloge::now();
        c.recus += static_cast<std::size_t>(n);
        const auto avancee = c.lecture.recevoir(std::string_view(morceau, static_cast<std::size_t>(n)));
        if (avancee == LectureRequete::Avancee::abandon) return fermer(it);
        if (!reserver(it)) return;
        if (c.lecture.complete()) return confier(it);
        continue;
      }
      const int erreur = n < 0 ? pf::derniere_erreur_reseau() : 0;
      if (n < 0 && pf::erreur_interrompue(erreur)) continue;
      if (n < 0 && pf::erreur_bloquerait(erreur)) return attendre_la_suite(it);
      return fin_de_flux(it);  // peer closed or the read failed
    }
  }

  // Once the head is read, the route table sees it before anything is kept for the body (it
  // may refuse at once, or name the body's length); then the body's size is taken from the
  // shared budget; when the budget is spent the request is refused at once rather than
  // buffered. A small body makes room by pushing out the slowest holder of the busiest other
  // address; a large one is refused.
  bool reserver(Iterateur it) {
    Connexion& c = it->second;
    if (c.reservation_faite || c.lecture.tete() == nullptr) return true;
    c.reservation_faite = true;
    if (routes_.examiner) {
      auto examen = routes_.examiner(*c.lecture.tete());
      if (auto* refus_immediat = std::get_if<ReponseLan>(&examen)) {
        repondre_directement(it, std::move(*refus_immediat));
        return false;
      }
      c.lecture.attendre_corps(std::get<std::size_t>(examen));
    }
    const auto attendu = c.lecture.corps_attendu();
    if (*attendu == 0) return true;
    while (true) {
      const auto prise = budget_->prendre(c.adresse, *attendu);
      if (prise == BudgetCorps::Prise::accordee) break;
      const bool peut_evincer = prise == BudgetCorps::Prise::budget_plein && *attendu <= PETIT_CORPS;
      if (!peut_evincer || !evincer_un_detenteur(it)) {
        repondre_directement(it, refus(503, MSG_OCCUPE));
        return false;
      }
    }
    c.reservation = ReservationCorps(budget_, c.adresse, *attendu);
    c.debut_corps = Horloge::now();
    const auto permis = std::chrono::milliseconds(reglages_.marge_corps_ms) +
                        std::chrono::milliseconds(*attendu * 1000 / std::max<std::size_t>(reglages_.debit_corps_min, 1));
    c.echeance_corps = c.debut_corps + permis;
    return true;
  }

  // False when no holder of a body may be pushed out for `demandeur`.
  bool evincer_un_detenteur(Iterateur demandeur) {
    const auto maintenant = Horloge::now();
    std::vector<DetenteurCorps> detenteurs;
    std::vector<Fd> descripteurs;
    for (const auto& [fd, c] : connexions_) {
      if (c.phase != Phase::lecture || c.reservation.octets() == 0) continue;
      detenteurs.push_back({c.adresse, c.reservation.octets(), c.recus,
                            std::chrono::duration_cast<std::chrono::milliseconds>(maintenant - c.debut_corps)});
      descripteurs.push_back(fd);
    }
    const auto choisi = detenteur_a_evincer(detenteurs, demandeur->second.adresse,
                                            std::chrono::duration_cast<std::chrono::milliseconds>(AGE_MIN_EVICTION));
    if (!choisi) return false;
    fermer(connexions_.find(descripteurs[*choisi]));
    return true;
  }

  // A short body is processed as received; an incomplete head gets no answer.
  void fin_de_flux(Iterateur it) {
    if (it->second.lecture.fin_de_flux() == LectureRequete::Avancee::prete) confier(it);
    else fermer(it);
  }

  void quitter_la_lecture(Connexion& c) {
    if (c.en_lecture) en_lecture_.erase(c.place);
    c.en_lecture = false;
  }

  // An answer that needs no wait is given here; any other goes to the pool.
  void confier(Iterateur it) {
    Connexion& c = it->second;
    quitter_la_lecture(c);
    c.phase = Phase::traitement;
    surveiller(it, 0);
    LanRequest requete = c.lecture.prendre();
    requete.adresse = c.adresse;
    c.lecture = LectureRequete();
    std::optional<ReponseLan> immediate;
    try {
      if (routes_.sans_attendre) immediate = routes_.sans_attendre(requete);
    } catch (const std::exception&) {
      // Out of memory here: the pool answers, or fails that one request.
    }
    if (immediate) {
      c.reservation = ReservationCorps();
      return commencer_envoi(it, en_envoi(std::move(*immediate)));
    }
    pool_.confier({it->first, c.numero, std::move(requete), std::move(c.reservation)});
  }

  void repondre_directement(Iterateur it, const ReponseLan& reponse) {
    Connexion& c = it->second;
    c.corps_non_lu = true;
    quitter_la_lecture(c);
    c.phase = Phase::traitement;
    c.lecture = LectureRequete();
    surveiller(it, 0);
    commencer_envoi(it, en_envoi(reponse));
  }

  void envoyer_terminees() {
    for (Termine& t : pool_.recuperer()) {
      const auto it = connexions_.find(t.fd);
      if (it == connexions_.end() || it->second.numero != t.numero) continue;
      commencer_envoi(it, std::move(t.envoi));
    }
  }

  void commencer_envoi(Iterateur it, Envoi envoi) {
    Connexion& c = it->second;
    c.phase = Phase::ecriture;
    c.sortie = std::move(envoi);
    c.envoyes = 0;
    c.debut_envoi = c.derniere_activite = Horloge::now();
    if (!ecrire_ce_qui_passe(it)) return;
    // The peer reads slowly: the rest goes when its socket has room, no thread waiting.
    if (!surveiller(it, BoucleEvenements::ecriture)) fermer(it);
  }

  void ecrire(Iterateur it) { ecrire_ce_qui_passe(it); }

  // Sends what the socket takes now; true when more remains (the connection is still open).
  bool ecrire_ce_qui_passe(Iterateur it) {
    Connexion& c = it->second;
    while (c.envoyes < c.sortie.taille()) {
      const std::size_t tete = c.sortie.octets.size();
      const std::string_view reste = c.envoyes < tete ? std::string_view(c.sortie.octets).substr(c.envoyes)
                                                      : c.sortie.suite.substr(c.envoyes - tete);
      const long n = pf::envoyer(it->first, reste.data(), reste.size());
      if (n > 0) {
        c.envoyes += static_cast<std::size_t>(n);
        c.derniere_activite = Horloge::now();
        continue;
      }
      const int erreur = n < 0 ? pf::derniere_erreur_reseau() : 0;
      if (n < 0 && pf::erreur_interrompue(erreur)) continue;
      if (n < 0 && pf::erreur_bloquerait(erreur)) return true;
      fermer(it);  // write failures end the connection, nothing else
      return false;
    }
    pf::fermer_ecriture(it->first);
    if (!c.corps_non_lu) {
      fermer(it);
      return false;
    }
    c.phase = Phase::vidange;
    c.derniere_activite = Horloge::now();
    if (!surveiller(it, BoucleEvenements::lecture)) fermer(it);
    else vider(it);
    return false;
  }

  // Reads and drops what the peer still sends, until it closes (or the inactivity limit).
  void vider(Iterateur it) {
    char morceau[TAILLE_MORCEAU];
    while (true) {
      const long n = pf::recevoir(it->first, morceau, sizeof morceau);
      if (n > 0) {
        it->second.derniere_activite = Horloge::now();
        continue;
      }
      const int erreur = n < 0 ? pf::derniere_erreur_reseau() : 0;
      if (n < 0 && pf::erreur_interrompue(erreur)) continue;
      if (n < 0 && pf::erreur_bloquerait(erreur)) return;
      return fermer(it);
    }
  }

  void fermer(Iterateur it) {
    if (it == connexions_.end()) return;
    quitter_la_lecture(it->second);
    surveiller(it, 0);
    if (const auto compte = compte_par_adresse_.find(it->second.adresse); compte != compte_par_adresse_.end()) {
      if (--compte->second == 0) compte_par_adresse_.erase(compte);
    }
    connexions_.erase(it);
  }

  void couper_echues() {
    const auto maintenant = Horloge::now();
    const auto inactivite = std::chrono::milliseconds(reglages_.delai_lecture_ms);
    const auto tete = std::chrono::milliseconds(reglages_.delai_tete_ms);
    const auto reponse = std::chrono::milliseconds(reglages_.delai_reponse_ms);
    std::vector<Fd> lectures_echues, corps_echus, envois_echus;
    for (const auto& [fd, c] : connexions_) {
      if (c.phase == Phase::lecture) {
        const bool tete_en_retard = !c.lecture.corps_attendu() && maintenant - c.ouverte > tete;
        const bool corps_en_retard = c.reservation.octets() > 0 && maintenant > c.echeance_corps;
        if (corps_en_retard) corps_echus.push_back(fd);
        else if (tete_en_retard || maintenant - c.derniere_activite > inactivite) lectures_echues.push_back(fd);
      } else if (c.phase == Phase::vidange) {
        if (maintenant - c.derniere_activite > inactivite || maintenant - c.debut_envoi > reponse) envois_echus.push_back(fd);
      } else if (c.phase == Phase::ecriture) {
        // A large answer gets more time: about 16 kB/s, the pace of a poor Wi-Fi link.
        const auto permis = reponse + std::chrono::milliseconds(c.sortie.taille() / 16);
        if (maintenant - c.derniere_activite > inactivite || maintenant - c.debut_envoi > permis) envois_echus.push_back(fd);
      }
    }
    for (const Fd fd : lectures_echues) {
      const auto it = connexions_.find(fd);
      // A head that never completed is given up; a short body is processed as received.
      if (!it->second.lecture.corps_attendu()) fermer(it);
      else fin_de_flux(it);
    }
    // A body still short at its deadline is a sender holding its share: dropped, not processed.
    for (const Fd fd : corps_echus) fermer(connexions_.find(fd));
    for (const Fd fd : envois_echus) fermer(connexions_.find(fd));
  }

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
  bool ecoute_armee_ = false;
  Horloge::time_point pause_accept_jusqua_{};
  // Last: destroyed first, so answers in hand finish before the connections go.
  PoolReponses pool_;
};

BoucleEcoute::BoucleEcoute(std::unique_ptr<Boucle> b) : boucle(std::move(b)) {}
BoucleEcoute::BoucleEcoute(BoucleEcoute&&) noexcept = default;
BoucleEcoute::~BoucleEcoute() = default;

Resultat<BoucleEcoute> preparer_boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, TableRoutes routes,
                                       ReglagesEcoute reglages) {
  try {
    auto boucle = std::make_unique<Boucle>(std::move(ecoute), std::move(running), std::move(routes), reglages);
    if (!boucle->valide()) {
      return Echec{"Impossible de surveiller les connexions Wi-Fi : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau())};
    }
    return BoucleEcoute(std::move(boucle));
  } catch (const std::system_error& e) {
    return Echec{std::string("Impossible de démarrer les fils du serveur Wi-Fi : ") + e.what()};
  }
}

void executer_boucle(BoucleEcoute boucle) { boucle.boucle->executer(); }

Resultat<EcouteOuverte> ouvrir_ecoute(std::uint16_t port) {
  const std::uint16_t depart = port == 0 ? 47820 : port;
  const unsigned fin = std::min(static_cast<unsigned>(depart) + 10U, 65535U);
  std::optional<Prise> ouverte;
  for (unsigned essai = depart; essai < fin && !ouverte; ++essai) {
    auto resultat = ecouter_sur(static_cast<std::uint16_t>(essai));
    if (auto* prise = std::get_if<Prise>(&resultat)) ouverte = std::move(*prise);
  }
  if (!ouverte) {
    auto resultat = ecouter_sur(0);
    if (auto* prise = std::get_if<Prise>(&resultat)) ouverte = std::move(*prise);
    else return Echec{"Impossible d'ouvrir le port Wi-Fi local : " + pf::description_erreur_reseau(std::get<int>(resultat))};
  }
  const auto locale = pf::adresse_locale(*ouverte);
  if (!locale) return Echec{"Adresse locale indisponible : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau())};
  if (!pf::rendre_non_bloquante(ouverte->get(), true)) {
    return Echec{"Configuration socket impossible : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau())};
  }
  return EcouteOuverte{std::move(*ouverte), locale->second};
}

std::string adresse_annoncee() {
  static constexpr std::uint32_t CIBLES[] = {
      0xC0A80101,  // 192.168.1.1
      0xC0A80001,  // 192.168.0.1
      0xC0A88901,  // 192.168.137.1
      0xC0A82B01,  // 192.168.43.1
      0x0A000001,  // 10.0.0.1
      0xAC100001,  // 172.16.0.1
      0x08080808,  // 8.8.8.8
  };
  for (const std::uint32_t cible : CIBLES) {
    const Prise prise = pf::prise_udp();
    // No packet leaves: "connecting" a UDP socket only picks the outgoing interface.
    if (!prise.valide() || pf::connecter(prise, cible, 80) != 0) continue;
    const auto locale = pf::adresse_locale(prise);
    if (!locale) continue;
    const std::uint32_t ip = locale->first;
    const bool boucle = (ip >> 24) == 127;
    const bool nulle = ip == 0;
    const bool lien_local = (ip >> 16) == 0xA9FE;  // 169.254.0.0/16
    if (boucle || nulle || lien_local) continue;
    return pf::texte_ipv4(ip);
  }
  return "127.0.0.1";
}

}  // namespace kovali::equipe
