#include "team_server/boucle_connexions.hpp"

#include <algorithm>
#include <vector>

#include "platform/limite_fichiers.hpp"
#include "platform/reseau.hpp"

namespace kovali::equipe {

namespace pf = plateforme;

namespace {

constexpr int PAUSE_BOUCLE_MS = 30;
constexpr auto PAUSE_ECHEC_ACCEPT = std::chrono::milliseconds(60);
constexpr auto INTERVALLE_ECHEANCES = std::chrono::milliseconds(100);

}  // namespace

Boucle::Boucle(Prise ecoute, std::shared_ptr<std::atomic<bool>> running, TableRoutes routes, ReglagesEcoute reglages)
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
  // The listener is watched from here on: whatever can fail is known before anyone is told
  // the server runs.
  prete_ = boucle_.valide() && ecoute_.valide() && boucle_.ajouter(ecoute_.get(), BoucleEvenements::lecture);
  ecoute_armee_ = prete_;
}

void Boucle::executer() {
  if (!prete_) {
    running_->store(false);
    return;
  }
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

void Boucle::armer_ecoute() {
  const bool voulue = connexions_.size() < cap_ || victime_sous_pression(nullptr).has_value();
  const bool permise = Horloge::now() >= pause_accept_jusqua_;
  const bool armer = voulue && permise;
  if (armer == ecoute_armee_) return;
  boucle_.modifier(ecoute_.get(), armer ? BoucleEvenements::lecture : 0);
  ecoute_armee_ = armer;
}

void Boucle::accepter() {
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

bool Boucle::surveiller(Iterateur it, unsigned interet) {
  Connexion& c = it->second;
  if (c.interet == interet) return true;
  bool fait = true;
  if (c.interet == 0) fait = boucle_.ajouter(it->first, interet);
  else if (interet == 0) boucle_.retirer(it->first);
  else fait = boucle_.modifier(it->first, interet);
  if (fait) c.interet = interet;
  return fait;
}

void Boucle::attendre_la_suite(Iterateur it) {
  Connexion& c = it->second;
  if (!c.en_lecture) {
    c.place = en_lecture_.insert(en_lecture_.end(), it->first);
    c.en_lecture = true;
  }
  if (!surveiller(it, BoucleEvenements::lecture)) fermer(it);
}

void Boucle::traiter(const BoucleEvenements::Evenement& e) {
  const auto it = connexions_.find(e.fd);
  if (it == connexions_.end()) return;
  if (it->second.phase == Phase::lecture && e.lisible) lire(it);
  else if (it->second.phase == Phase::vidange && e.lisible) vider(it);
  else if (it->second.phase == Phase::ecriture && e.inscriptible) ecrire(it);
}

void Boucle::lire(Iterateur it) {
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

void Boucle::fin_de_flux(Iterateur it) {
  if (it->second.lecture.fin_de_flux() == LectureRequete::Avancee::prete) confier(it);
  else fermer(it);
}

void Boucle::quitter_la_lecture(Connexion& c) {
  if (c.en_lecture) en_lecture_.erase(c.place);
  c.en_lecture = false;
}

void Boucle::confier(Iterateur it) {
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

void Boucle::repondre_directement(Iterateur it, const ReponseLan& reponse) {
  Connexion& c = it->second;
  c.corps_non_lu = true;
  quitter_la_lecture(c);
  c.phase = Phase::traitement;
  c.lecture = LectureRequete();
  surveiller(it, 0);
  commencer_envoi(it, en_envoi(reponse));
}

void Boucle::envoyer_terminees() {
  for (Termine& t : pool_.recuperer()) {
    const auto it = connexions_.find(t.fd);
    if (it == connexions_.end() || it->second.numero != t.numero) continue;
    commencer_envoi(it, std::move(t.envoi));
  }
}

void Boucle::commencer_envoi(Iterateur it, Envoi envoi) {
  Connexion& c = it->second;
  c.phase = Phase::ecriture;
  c.sortie = std::move(envoi);
  c.envoyes = 0;
  c.debut_envoi = c.derniere_activite = Horloge::now();
  if (!ecrire_ce_qui_passe(it)) return;
  // The peer reads slowly: the rest goes when its socket has room, no thread waiting.
  if (!surveiller(it, BoucleEvenements::ecriture)) fermer(it);
}

bool Boucle::ecrire_ce_qui_passe(Iterateur it) {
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

void Boucle::vider(Iterateur it) {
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

void Boucle::fermer(Iterateur it) {
  if (it == connexions_.end()) return;
  quitter_la_lecture(it->second);
  surveiller(it, 0);
  if (const auto compte = compte_par_adresse_.find(it->second.adresse); compte != compte_par_adresse_.end()) {
    if (--compte->second == 0) compte_par_adresse_.erase(compte);
  }
  connexions_.erase(it);
}

void Boucle::couper_echues() {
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
}  // namespace kovali::equipe
