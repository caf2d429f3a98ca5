// The team server against hostile phones, over loopback, with the server in a process of its
// own: dribbling connections beyond its open-file limit, slow readers, large bodies, and a
// kill between a phone's save and the owner's pull. Outcomes only; the timings are measured
// by the team benchmark.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "../equipe_client.hpp"
#include "../equipe_fixtures.hpp"
#include "platform/descripteur_fichier.hpp"
#include "platform/limite_fichiers.hpp"

extern char** environ;

namespace kovali::equipe {
namespace {

using namespace essai;
using namespace std::chrono_literals;

using plateforme::DescripteurFichier;

struct FermerFlux {
  void operator()(FILE* flux) const { std::fclose(flux); }
};
using Flux = std::unique_ptr<FILE, FermerFlux>;

struct Tube {
  DescripteurFichier lecture, ecriture;
};
std::optional<Tube> ouvrir_tube() {
  int bouts[2];
  if (::pipe2(bouts, O_CLOEXEC) != 0) return std::nullopt;
  return Tube{DescripteurFichier(bouts[0]), DescripteurFichier(bouts[1])};
}

// The host process, its standard input (one command per line) and its standard output.
class HoteEssai {
 public:
  HoteEssai(const std::filesystem::path& dossier, std::vector<std::string> options = {}) {
    auto vers_hote = ouvrir_tube(), depuis_hote = ouvrir_tube();
    if (!vers_hote || !depuis_hote) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, vers_hote->lecture.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, depuis_hote->ecriture.get(), 1);
    std::vector<std::string> arguments = {KOVALI_HOTE_ESSAI, dossier.string(), "0"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The owner's documents go to the test's folder, not the user's.
    const std::string maison = "HOME=" + dossier.string();
    std::vector<char*> env = {const_cast<char*>(maison.c_str()), nullptr};
    if (::posix_spawn(&pid_, KOVALI_HOTE_ESSAI, &actions, nullptr, argv.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    vers_hote->lecture.fermer();  // the child's ends: only the child keeps them open
    depuis_hote->ecriture.fermer();
    entree_ = ouvrir_flux(std::move(vers_hote->ecriture), "w");
    sortie_ = ouvrir_flux(std::move(depuis_hote->lecture), "r");
    const std::string pret = ligne();
    if (pret.starts_with("PRET ")) port = static_cast<std::uint16_t>(std::stoi(pret.substr(5)));
  }
  ~HoteEssai() {
    entree_.reset();  // end of its input: a host still running sees it
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  HoteEssai(const HoteEssai&) = delete;
  HoteEssai& operator=(const HoteEssai&) = delete;

  // One command of the owner's bridge; its {"ok":…} envelope.
  json appeler(const std::string& commande, const json& arguments = json::object()) {
    const std::string appel = json{{"commande", commande}, {"arguments", arguments}}.dump() + "\n";
    std::fputs(appel.c_str(), entree_.get());
    std::fflush(entree_.get());
    return json::parse(ligne(), nullptr, false);
  }
  void tuer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::uint16_t port = 0;

 private:
  static Flux ouvrir_flux(DescripteurFichier bout, const char* mode) {
    Flux flux(::fdopen(bout.get(), mode));
    if (flux) static_cast<void>(bout.ceder());  // the stream closes it from now on
    return flux;
  }

  std::string ligne() {
    std::string texte;
    char tampon[4096];
    while (sortie_ && std::fgets(tampon, sizeof tampon, sortie_.get())) {
      texte += tampon;
      if (texte.ends_with('\n')) break;
    }
    return texte;
  }

  pid_t pid_ = -1;
  Flux entree_;
  Flux sortie_;
};

std::string jeton_de(std::uint16_t port) {
  const auto [statut, corps] =
      statut_et_corps(echanger(port, requete("POST", "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")));
  return statut == 200 ? json::parse(corps)["token"].get<std::string>() : "";
}

int statut_info(std::uint16_t port) { return statut_et_corps(echanger(port, requete("GET", "/api/wifi/info"))).first; }

class EquipeCharge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plateforme::relever_limite_fichiers(); }  // the clients' own sockets
  DossierTemporaire dossier;
};

TEST_F(EquipeCharge, ConnexionsQuiEgrenentAuDelaDeLaLimiteDeFichiers) {
  HoteEssai hote(dossier.chemin, {"1024"});
  ASSERT_NE(hote.port, 0);
  std::vector<Prise> egreneuses;
  for (int i = 0; i < 1100; ++i) {
    Prise p = connecter(hote.port, 2000);
    if (p.valide() && envoyer(p, "G")) egreneuses.push_back(std::move(p));
  }
  EXPECT_GT(egreneuses.size(), 1000U) << "connections pile up in the backlog rather than fail";
  // They go on dribbling one byte at a time while the owner and a phone work.
  std::atomic<bool> fin{false};
  std::thread egrener([&] {
    for (int tour = 0; tour < 10 && !fin; ++tour) {
      for (auto& p : egreneuses) {
        ::send(p.get(), "E", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      std::this_thread::sleep_for(300ms);
    }
  });
  const std::string contenu = "Q290aXNhdGlvbnM=";  // base64 of "Cotisations"
  const json enregistre = hote.appeler("enregistrer_fichier_local", {{"dossierApp", "KOVALI"},
                                                                      {"nomFichier", "releve.txt"},
                                                                      {"contenuBase64", contenu},
                                                                      {"ouvrirApres", false}});
  EXPECT_EQ(enregistre["ok"], true) << enregistre.dump();
  EXPECT_EQ(statut_info(hote.port), 200) << "a phone's normal request is answered";
  EXPECT_EQ(hote.appeler("tirer_mutations_wifi")["ok"], true);
  fin = true;
  egrener.join();
}

TEST_F(EquipeCharge, LecteursLentsNeRetiennentPasLesFils) {
  // A small send buffer on the server's side, so that the kernel does not absorb the answers.
  HoteEssai hote(dossier.chemin, {"4096", "4096"});
  ASSERT_NE(hote.port, 0);
  std::vector<Prise> lents;
  for (int i = 0; i < 16; ++i) {
    Prise p = connecter(hote.port, 2000);
    ASSERT_TRUE(envoyer(p, requete("GET", "/gros.bin")));
    lents.push_back(std::move(p));  // never read
  }
  std::this_thread::sleep_for(300ms);  // every slow answer is under way
  for (int i = 0; i < 3; ++i) EXPECT_EQ(statut_info(hote.port), 200) << "answered while 16 readers stall";
  // The slow readers still get their whole file when they read at last.
  const auto gros = lire_jusqu_a_fermeture(lents.front());
  ASSERT_TRUE(gros.has_value());
  EXPECT_EQ(statut_et_corps(*gros).second.size(), 4U << 20);
}

TEST_F(EquipeCharge, GrosCorpsPendantLeTirageDuProprietaire) {
  HoteEssai hote(dossier.chemin);
  ASSERT_NE(hote.port, 0);
  const std::string gros = R"({"identifiant":"awa","pin_hash_hex":")" + std::string((4U << 20) - 64, '7') + R"("})";
  std::vector<std::thread> envois;
  std::atomic<int> reponses{0};
  for (int i = 0; i < 8; ++i) {
    envois.emplace_back([&] {
      for (int tour = 0; tour < 3; ++tour) {
        // A long wait: under the sanitizers a 4 MB body takes seconds to parse, and only the
        // outcome is asserted here.
        const Prise prise = connecter(hote.port, 120000);
        if (!envoyer(prise, requete("POST", "/api/wifi/login", gros))) continue;
        if (statut_et_corps(lire_jusqu_a_fermeture(prise).value_or("")).first != 0) ++reponses;
      }
    });
  }
  int tirages = 0;
  for (int i = 0; i < 10; ++i) {
    const json tirage = hote.appeler("tirer_mutations_wifi");
    if (tirage["ok"] == true && tirage["resultat"].is_string()) ++tirages;
    std::this_thread::sleep_for(50ms);
  }
  for (auto& t : envois) t.join();
  EXPECT_EQ(tirages, 10) << "every pull of the owner is answered";
  EXPECT_EQ(reponses, 24) << "every large body gets an answer (a refusal or a wrong PIN)";
}

TEST_F(EquipeCharge, ChangementAcquitteSurvitAUnArretBrutal) {
  std::string op_uuid = "op-survit-" + std::to_string(::getpid());
  {
    HoteEssai hote(dossier.chemin);
    ASSERT_NE(hote.port, 0);
    const std::string jeton = jeton_de(hote.port);
    ASSERT_FALSE(jeton.empty());
    const json mutation = {{"type", "upsert"}, {"table", "module1"}, {"op_uuid", op_uuid}, {"record", {{"id", "nouvelle"}}}};
    const auto [statut, corps] = statut_et_corps(echanger(hote.port, requete("POST", "/api/wifi/mutate", mutation.dump(), jeton)));
    ASSERT_EQ(statut, 200) << corps;
    hote.tuer();  // before any pull
  }
  HoteEssai relance(dossier.chemin);
  ASSERT_NE(relance.port, 0);
  const json tirage = relance.appeler("tirer_mutations_wifi");
  ASSERT_EQ(tirage["ok"], true) << tirage.dump();
  const json resultat = json::parse(tirage["resultat"].get<std::string>());
  ASSERT_EQ(resultat["mutations"].size(), 1U) << resultat.dump();
  EXPECT_EQ(resultat["mutations"][0]["op_uuid"], op_uuid);
  EXPECT_EQ(resultat["mutations"][0]["record"]["id"], "nouvelle");
  // Pulled but never confirmed (the owner's window went before storing it): handed over again.
  relance.tuer();
  HoteEssai encore(dossier.chemin);
  const json encore_tire = json::parse(encore.appeler("tirer_mutations_wifi")["resultat"].get<std::string>());
  ASSERT_EQ(encore_tire["mutations"].size(), 1U) << encore_tire.dump();
  EXPECT_EQ(encore.appeler("confirmer_mutations_wifi", {{"jusqu_a", encore_tire["jusqu_a"]}})["ok"], true);
  // Confirmed: a later restart does not hand it over again.
  encore.tuer();
  HoteEssai fin(dossier.chemin);
  const json vide = json::parse(fin.appeler("tirer_mutations_wifi")["resultat"].get<std::string>());
  EXPECT_TRUE(vide["mutations"].empty());
}

}  // namespace
}  // namespace kovali::equipe
