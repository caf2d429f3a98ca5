// The event loop on both systems (epoll on Linux, WSAPoll on Windows) over a loopback pair.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/boucle_evenements.hpp"
#include "platform/reseau.hpp"

namespace pf = kovali::plateforme;
using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t BOUCLE_LOCALE = 0x7F000001;

// A connected pair: `client` blocking, `serveur` non-blocking as the team server's are.
struct Paire {
  pf::DescripteurFichier client;
  pf::DescripteurFichier serveur;
};

Paire paire() {
  const pf::DescripteurFichier ecoute = pf::prise_tcp();
  EXPECT_EQ(pf::ecouter(ecoute, BOUCLE_LOCALE, 0, 4), 0);
  Paire p{pf::prise_tcp(), {}};
  EXPECT_EQ(pf::connecter(p.client, BOUCLE_LOCALE, pf::adresse_locale(ecoute).value().second), 0);
  p.serveur = pf::accepter(ecoute, true);
  EXPECT_TRUE(p.serveur.valide());
  return p;
}

std::vector<pf::BoucleEvenements::Evenement> attendre(pf::BoucleEvenements& boucle, int delai_ms) {
  std::vector<pf::BoucleEvenements::Evenement> evenements;
  EXPECT_TRUE(boucle.attendre(evenements, delai_ms));
  return evenements;
}

bool signale(const std::vector<pf::BoucleEvenements::Evenement>& evenements, pf::DescripteurNatif fd, bool lecture) {
  for (const auto& e : evenements) {
    if (e.fd == fd && (lecture ? e.lisible : e.inscriptible)) return true;
  }
  return false;
}

TEST(BoucleEvenements, LInteretChoisitCeQuiEstSignale) {
  pf::BoucleEvenements boucle;
  ASSERT_TRUE(boucle.valide());
  const Paire p = paire();
  const auto fd = p.serveur.get();
  ASSERT_TRUE(boucle.ajouter(fd, pf::BoucleEvenements::lecture));
  EXPECT_FALSE(boucle.ajouter(fd, pf::BoucleEvenements::lecture)) << "a socket is watched once";
  EXPECT_TRUE(attendre(boucle, 0).empty()) << "nothing to read yet";

  ASSERT_EQ(pf::envoyer(p.client.get(), "x", 1), 1);
  EXPECT_TRUE(signale(attendre(boucle, 5000), fd, true));

  ASSERT_TRUE(boucle.modifier(fd, 0));
  EXPECT_FALSE(signale(attendre(boucle, 50), fd, true)) << "no interest, no event, data or not";
  ASSERT_TRUE(boucle.modifier(fd, pf::BoucleEvenements::ecriture));
  const auto ecriture = attendre(boucle, 5000);
  EXPECT_TRUE(signale(ecriture, fd, false));
  EXPECT_FALSE(signale(ecriture, fd, true)) << "pending data is not reported while only writing is wanted";

  boucle.retirer(fd);
  EXPECT_FALSE(boucle.modifier(fd, pf::BoucleEvenements::lecture)) << "removed";
  EXPECT_TRUE(attendre(boucle, 50).empty());
}

TEST(BoucleEvenements, LaFinDuPairEstLisible) {
  pf::BoucleEvenements boucle;
  Paire p = paire();
  ASSERT_TRUE(boucle.ajouter(p.serveur.get(), pf::BoucleEvenements::lecture));
  p.client.fermer();
  EXPECT_TRUE(signale(attendre(boucle, 5000), p.serveur.get(), true));
  char octet = 0;
  EXPECT_EQ(pf::recevoir(p.serveur.get(), &octet, 1), 0);
}

TEST(BoucleEvenements, UnAutreFilLeReveille) {
  pf::BoucleEvenements boucle;
  ASSERT_TRUE(boucle.valide());
  // Before the wait, then during it: both end a wait that would last a minute.
  boucle.reveiller();
  auto debut = Horloge::now();
  EXPECT_TRUE(attendre(boucle, 60000).empty());
  EXPECT_LT(Horloge::now() - debut, 30s);

  std::thread reveil([&boucle] {
    std::this_thread::sleep_for(100ms);
    boucle.reveiller();
  });
  debut = Horloge::now();
  EXPECT_TRUE(attendre(boucle, 60000).empty());
  EXPECT_LT(Horloge::now() - debut, 30s);
  reveil.join();

  // The wake-ups are used up: the next wait lasts its whole delay again.
  debut = Horloge::now();
  EXPECT_TRUE(attendre(boucle, 200).empty());
  EXPECT_GE(Horloge::now() - debut, 150ms);
}

// A phone that closed its sending side but reads slowly: while its answer waits for room, the
// loop must not be woken again and again (a busy loop would starve every other phone).
TEST(BoucleEvenements, UnPairQuiAFermeSonCoteNeFaitPasTournerLaBoucle) {
  pf::BoucleEvenements boucle;
  const Paire p = paire();
  const auto fd = p.serveur.get();
  // Full on both sides: the peer's receive buffer, then our send buffer, which then stays full.
  const std::string bloc(65536, 'a');
  bool progres = true;
  for (int tour = 0; tour < 200 && progres; ++tour) {
    progres = false;
    while (pf::envoyer(fd, bloc.data(), bloc.size()) > 0) progres = true;
    ASSERT_TRUE(pf::erreur_bloquerait(pf::derniere_erreur_reseau()));
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_FALSE(progres) << "the peer's buffers never filled";
  pf::fermer_ecriture(p.client.get());
  ASSERT_TRUE(boucle.ajouter(fd, pf::BoucleEvenements::ecriture));

  int retours = 0;
  const auto fin = Horloge::now() + 600ms;
  while (Horloge::now() < fin) {
    attendre(boucle, 100);
    ++retours;
  }
  EXPECT_LT(retours, 40) << "each wait lasts its delay while nothing can be sent";
}

}  // namespace
