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

// Bytes of bodies being received, shared by every connection; a reservation gives its share
// back when the request is answered or dropped.
class BudgetCorps {
 public:
  explicit BudgetCorps(std::size_t total) : restant_(total) {}
  bool prendre(std::size_t octets) {
    std::lock_guard verrou(mutex_);
    if (octets > restant_) return false;
    restant_ -= octets;
    return true;
  }
  void rendre(std::size_t octets) {
    std::lock_guard verrou(mutex_);
    restant_ += octets;
  }

 private:
  std::mutex mutex_;
  std::size_t restant_;
};

class Reservation {
 public:
  Reservation() = default;
  Reservation(std::shared_ptr<BudgetCorps> budget, std::size_t octets) : budget_(std::move(budget)), octets_(octets) {}
  Reservation(Reservation&& autre) noexcept
      : budget_(std::move(autre.budget_)), octets_(std::exchange(autre.octets_, 0)) {}
  Reservation& operator=(Reservation&& autre) noexcept {
    if (this != &autre) {
      liberer();
      budget_ = std::move(autre.budget_);
      octets_ = std::exchange(autre.octets_, 0);
    }
    return *this;
  }
  ~Reservation() { liberer(); }

 private:
  void liberer() {
    if (budget_ && octets_ > 0) budget_->rendre(std::exchange(octets_, 0));
  }
  std::shared_ptr<BudgetCorps> budget_;
  std::size_t octets_ = 0;
};

std::string en_octets(const ReponseLan& reponse) {
  std::string octets = tete_reponse(reponse);
  octets += reponse.corps;
  return octets;
}

// Work for the pool and what it gives back: connections are named by descriptor and a
// number, so that a reused descriptor is never mistaken for the one that asked.
struct Travail {
  Fd fd;
  std::uint64_t numero;
  LanRequest requete;
  Reservation reservation;
};
struct Termine {
  Fd fd;
  std::uint64_t numero;
  std::string octets;
};

// Answers complete requests; the loop sends the answers, so a slow reader holds no thread.
class PoolReponses {
 public:
  PoolReponses(std::size_t fils, ContexteServeur contexte, BoucleEvenements& boucle)
      : contexte_(std::move(contexte)), boucle_(boucle) {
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
      std::string octets = repondre_sans_exception(travail.requete);
      travail.reservation = Reservation();  // the body is no longer needed
      travail.requete = LanRequest();
      {
        std::lock_guard verrou(mutex_);
        termines_.push_back({travail.fd, travail.numero, std::move(octets)});
        --occupes_;
      }
      vide_.notify_all();
      boucle_.reveiller();
    }
  }

  std::string repondre_sans_exception(const LanRequest& requete) {
    try {
      return en_octets(repondre(contexte_, requete));
    } catch (const std::exception&) {
      // Out of memory or a library failure on one request: that request fails, not the program.
      return en_octets(refus(500, MSG_ERREUR_INTERNE));
    }
  }

  ContexteServeur contexte_;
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
  Boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, ContexteServeur contexte, ReglagesEcoute reglages)
      : ecoute_(std::move(ecoute)),
        running_(std::move(running)),
        reglages_(reglages),
        budget_(std::make_shared<BudgetCorps>(reglages.budget_corps)),
        contexte_(contexte),
        pool_(reglages.fils, std::move(contexte), boucle_) {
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
  enum class Phase { lecture, traitement, ecriture };
  struct Connexion {
    Prise prise;
    std::uint64_t numero = 0;
    std::string adresse;
    Phase phase = Phase::lecture;
    LectureRequete lecture;
    Reservation reservation;
    bool reservation_faite = false;
    Horloge::time_point ouverte;
    Horloge::time_point derniere_activite;
    Horloge::time_point debut_envoi;
    std::string sortie;
    std::size_t envoyes = 0;
    unsigned interet = 0;            // what the event loop watches on its socket; 0: not registered
    bool en_lecture = false;         // waiting for more of its request, listed in `en_lecture_`
    std::list<Fd>::iterator place;  // in `en_lecture_` while `en_lecture`
  };
  using Iterateur = std::unordered_map<Fd, Connexion>::iterator;

  void armer_ecoute() {
    const bool voulue = connexions_.size() < cap_ || evincable();
    const bool permise = Horloge::now() >= pause_accept_jusqua_;
    const bool armer = voulue && permise;
    if (armer == ecoute_armee_) return;
    boucle_.modifier(ecoute_.get(), armer ? BoucleEvenements::lecture : 0);
    ecoute_armee_ = armer;
  }

  bool evincable() const {
    if (en_lecture_.empty()) return false;
    const auto it = connexions_.find(en_lecture_.front());
    return it != connexions_.end() && Horloge::now() - it->second.ouverte >= AGE_MIN_EVICTION;
  }

  void accepter() {
    while (true) {
      if (connexions_.size() >= cap_) {
        // Full: the oldest request still being received makes room (a connection that
        // dribbles its head cannot keep a phone out); none old enough, the rest waits.
        if (!evincable()) return;
        fermer(connexions_.find(en_lecture_.front()));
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
      if (reglages_.tampon_envoi > 0) pf::regler_tampon_envoi(client.get(), reglages_.tampon_envoi);
      const Fd fd = client.get();
      const auto maintenant = Horloge::now();
      const auto it = connexions_.try_emplace(fd).first;
      Connexion& c = it->second;
      c.prise = std::move(client);
      c.numero = ++numero_;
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
    else if (it->second.phase == Phase::ecriture && e.inscriptible) ecrire(it);
  }

  void lire(Iterateur it) {
    Connexion& c = it->second;
    char morceau[TAILLE_MORCEAU];
    while (true) {
      const long n = pf::recevoir(it->first, morceau, sizeof morceau);
      if (n > 0) {
        c.derniere_activite = Horloge::now();
        const auto avancee = c.lecture.recevoir(std::string_view(morceau, static_cast<std::size_t>(n)));
        if (avancee == LectureRequete::Avancee::abandon) return fermer(it);
        if (!reserver(it)) return;
        if (avancee == LectureRequete::Avancee::prete) return confier(it);
        continue;
      }
      const int erreur = n < 0 ? pf::derniere_erreur_reseau() : 0;
      if (n < 0 && pf::erreur_interrompue(erreur)) continue;
      if (n < 0 && pf::erreur_bloquerait(erreur)) return attendre_la_suite(it);
      return fin_de_flux(it);  // peer closed or the read failed
    }
  }

  // Once the head is read, its body's size is taken from the shared budget; when the budget
  // is spent the request is refused at once rather than buffered.
  bool reserver(Iterateur it) {
    Connexion& c = it->second;
    if (c.reservation_faite) return true;
    const auto attendu = c.lecture.corps_attendu();
    if (!attendu) return true;
    c.reservation_faite = true;
    if (*attendu == 0) return true;
    if (!budget_->prendre(*attendu)) {
      repondre_directement(it, refus(503, MSG_OCCUPE));
      return false;
    }
    c.reservation = Reservation(budget_, *attendu);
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
      immediate = repondre_sans_attendre(contexte_, requete);
    } catch (const std::exception&) {
      // Out of memory here: the pool answers, or fails that one request.
    }
    if (immediate) {
      c.reservation = Reservation();
      return commencer_envoi(it, en_octets(*immediate));
    }
    pool_.confier({it->first, c.numero, std::move(requete), std::move(c.reservation)});
  }

  void repondre_directement(Iterateur it, const ReponseLan& reponse) {
    Connexion& c = it->second;
    quitter_la_lecture(c);
    c.phase = Phase::traitement;
    c.lecture = LectureRequete();
    surveiller(it, 0);
    commencer_envoi(it, en_octets(reponse));
  }

  void envoyer_terminees() {
    for (Termine& t : pool_.recuperer()) {
      const auto it = connexions_.find(t.fd);
      if (it == connexions_.end() || it->second.numero != t.numero) continue;
      commencer_envoi(it, std::move(t.octets));
    }
  }

  void commencer_envoi(Iterateur it, std::string octets) {
    Connexion& c = it->second;
    c.phase = Phase::ecriture;
    c.sortie = std::move(octets);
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
    while (c.envoyes < c.sortie.size()) {
      const long n = pf::envoyer(it->first, c.sortie.data() + c.envoyes, c.sortie.size() - c.envoyes);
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
    fermer(it);
    return false;
  }

  void fermer(Iterateur it) {
    if (it == connexions_.end()) return;
    quitter_la_lecture(it->second);
    surveiller(it, 0);
    connexions_.erase(it);
  }

  void couper_echues() {
    const auto maintenant = Horloge::now();
    const auto inactivite = std::chrono::milliseconds(reglages_.delai_lecture_ms);
    const auto tete = std::chrono::milliseconds(reglages_.delai_tete_ms);
    const auto reponse = std::chrono::milliseconds(reglages_.delai_reponse_ms);
    std::vector<Fd> lectures_echues, envois_echus;
    for (const auto& [fd, c] : connexions_) {
      if (c.phase == Phase::lecture) {
        const bool tete_en_retard = !c.lecture.corps_attendu() && maintenant - c.ouverte > tete;
        if (tete_en_retard || maintenant - c.derniere_activite > inactivite) lectures_echues.push_back(fd);
      } else if (c.phase == Phase::ecriture) {
        // A large answer gets more time: about 16 kB/s, the pace of a poor Wi-Fi link.
        const auto permis = reponse + std::chrono::milliseconds(c.sortie.size() / 16);
        if (maintenant - c.derniere_activite > inactivite || maintenant - c.debut_envoi > permis) envois_echus.push_back(fd);
      }
    }
    for (const Fd fd : lectures_echues) {
      const auto it = connexions_.find(fd);
      // A head that never completed is given up; a short body is processed as received.
      if (!it->second.lecture.corps_attendu()) fermer(it);
      else fin_de_flux(it);
    }
    for (const Fd fd : envois_echus) fermer(connexions_.find(fd));
  }

  Prise ecoute_;
  std::shared_ptr<std::atomic<bool>> running_;
  ReglagesEcoute reglages_;
  std::size_t cap_ = 1;
  BoucleEvenements boucle_;
  std::shared_ptr<BudgetCorps> budget_;
  ContexteServeur contexte_;  // for the answers given without the pool
  std::unordered_map<Fd, Connexion> connexions_;
  std::list<Fd> en_lecture_;  // connections still receiving, oldest first
  std::uint64_t numero_ = 0;
  bool ecoute_armee_ = false;
  Horloge::time_point pause_accept_jusqua_{};
  // Last: destroyed first, so answers in hand finish before the connections go.
  PoolReponses pool_;
};

BoucleEcoute::BoucleEcoute(std::unique_ptr<Boucle> b) : boucle(std::move(b)) {}
BoucleEcoute::BoucleEcoute(BoucleEcoute&&) noexcept = default;
BoucleEcoute::~BoucleEcoute() = default;

std::variant<BoucleEcoute, std::string> preparer_boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running,
                                                        ContexteServeur contexte, ReglagesEcoute reglages) {
  try {
    auto boucle = std::make_unique<Boucle>(std::move(ecoute), std::move(running), std::move(contexte), reglages);
    if (!boucle->valide()) {
      return "Impossible de surveiller les connexions Wi-Fi : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau());
    }
    return BoucleEcoute(std::move(boucle));
  } catch (const std::system_error& e) {
    return std::string("Impossible de démarrer les fils du serveur Wi-Fi : ") + e.what();
  }
}

void executer_boucle(BoucleEcoute boucle) { boucle.boucle->executer(); }

std::variant<EcouteOuverte, std::string> ouvrir_ecoute(std::uint16_t port) {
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
    else return "Impossible d'ouvrir le port Wi-Fi local : " + pf::description_erreur_reseau(std::get<int>(resultat));
  }
  const auto locale = pf::adresse_locale(*ouverte);
  if (!locale) return "Adresse locale indisponible : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau());
  if (!pf::rendre_non_bloquante(ouverte->get(), true)) {
    return "Configuration socket impossible : " + pf::description_erreur_reseau(pf::derniere_erreur_reseau());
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
