// The team server against hostile phones, over loopback, with the server in a process of its
// own: dribbling connections beyond its open-file limit, slow readers, large bodies, and a
// kill between a phone's save and the owner's pull. Outcomes only; the timings are measured
// by the team benchmark.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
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

// A program of ours with its standard input and output on pipes; its documents go to the
// test's folder (HOME), not the user's.
class Processus {
 public:
  Processus(std::vector<std::string> arguments, const std::filesystem::path& dossier, std::vector<std::string> env = {}) {
    auto vers_hote = ouvrir_tube(), depuis_hote = ouvrir_tube();
    if (!vers_hote || !depuis_hote) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, vers_hote->lecture.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, depuis_hote->ecriture.get(), 1);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    env.push_back("HOME=" + dossier.string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    vers_hote->lecture.fermer();  // the child's ends: only the child keeps them open
    depuis_hote->ecriture.fermer();
    entree_ = ouvrir_flux(std::move(vers_hote->ecriture), "w");
    sortie_ = ouvrir_flux(std::move(depuis_hote->lecture), "r");
  }
  ~Processus() {
    entree_.reset();  // end of its input: a host still running sees it
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Processus(const Processus&) = delete;
  Processus& operator=(const Processus&) = delete;

  std::string ligne() {
    std::string texte;
    char tampon[4096];
    while (sortie_ && std::fgets(tampon, sizeof tampon, sortie_.get())) {
      texte += tampon;
      if (texte.ends_with('\n')) break;
    }
    return texte;
  }

 protected:
  static Flux ouvrir_flux(DescripteurFichier bout, const char* mode) {
    Flux flux(::fdopen(bout.get(), mode));
    if (flux) static_cast<void>(bout.ceder());  // the stream closes it from now on
    return flux;
  }

  pid_t pid_ = -1;
  Flux entree_;
  Flux sortie_;
};

// The host process, its standard input (one command per line) and its standard output.
class HoteEssai : public Processus {
 public:
  HoteEssai(const std::filesystem::path& dossier, std::vector<std::string> options = {})
      : Processus(arguments(dossier, std::move(options)), dossier) {
    const std::string pret = ligne();
    if (pret.starts_with("PRET ")) port = static_cast<std::uint16_t>(std::stoi(pret.substr(5)));
  }
  // One command of the owner's bridge; its {"ok":…} envelope.
  json appeler(const std::string& commande, const json& arguments = json::object()) {
    const std::string appel = json{{"commande", commande}, {"arguments", arguments}}.dump() + "\n";
    std::fputs(appel.c_str(), entree_.get());
    std::fflush(entree_.get());
    return json::parse(ligne(), nullptr, false);
  }
  // The most memory the host process has held so far, in bytes (0 when unknown).
  std::size_t memoire_max() const {
    std::ifstream statut("/proc/" + std::to_string(pid_) + "/status");
    std::string texte;
    while (std::getline(statut, texte)) {
      if (texte.starts_with("VmHWM:")) return std::stoul(texte.substr(6)) * 1024;
    }
    return 0;
  }
  void tuer() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::uint16_t port = 0;

 private:
  static std::vector<std::string> arguments(const std::filesystem::path& dossier, std::vector<std::string> options) {
    std::vector<std::string> tous = {KOVALI_HOTE_ESSAI, dossier.string(), "0"};
    tous.insert(tous.end(), options.begin(), options.end());
    return tous;
  }
};

std::string jeton_de(std::uint16_t port) {
  const auto [statut, corps] =
      statut_et_corps(echanger(port, requete("POST", "/api/wifi/login", R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})")));
  return statut == 200 ? json::parse(corps)["token"].get<std::string>() : "";
}

int statut_info(std::uint16_t port) { return statut_et_corps(echanger(port, requete("GET", "/api/wifi/info"))).first; }

// A client on another loopback address (127.0.0.x), as a device of its own on the network;
// a small receive buffer, so that what it does not read stays with the server.
Prise connecter_depuis(std::uint8_t appareil, std::uint16_t port) {
  Prise prise = plateforme::prise_tcp();
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(0x7F000000U | appareil);
  if (::bind(prise.get(), reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0) return Prise();
  const int petit = 4096;
  ::setsockopt(prise.get(), SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
  plateforme::regler_delais(prise.get(), 10000);
  if (plateforme::connecter(prise, BOUCLE_LOCALE, port) != 0) return Prise();
  return prise;
}

std::string echanger_depuis(std::uint8_t appareil, std::uint16_t port, std::string_view requete_envoyee) {
  const Prise prise = connecter_depuis(appareil, port);
  if (!prise.valide() || !envoyer(prise, requete_envoyee)) return {};
  return lire_jusqu_a_fermeture(prise).value_or("");
}

json enregistrer_releve(HoteEssai& hote) {
  return hote.appeler("enregistrer_fichier_local", {{"dossierApp", "KOVALI"},
                                                     {"nomFichier", "releve.txt"},
                                                     {"contenuBase64", "Q290aXNhdGlvbnM="},
                                                     {"ouvrirApres", false}});
}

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

// Four devices announce 4 MB sign-in bodies on 20 connections and send one byte now and then:
// the phones' small bodies still get their real answers, and the owner saves.
TEST_F(EquipeCharge, CorpsEgrenesNeBloquentPasLesTelephones) {
  HoteEssai hote(dossier.chemin);
  ASSERT_NE(hote.port, 0);
  const std::string tete = "POST /api/wifi/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4194304\r\n\r\n{";
  std::vector<Prise> egreneuses;
  for (int i = 0; i < 20; ++i) {
    Prise p = connecter_depuis(static_cast<std::uint8_t>(2 + i % 4), hote.port);
    ASSERT_TRUE(p.valide() && envoyer(p, tete)) << i;
    egreneuses.push_back(std::move(p));
  }
  std::atomic<bool> fin{false};
  std::thread egrener([&] {
    while (!fin) {
      for (auto& p : egreneuses) ::send(p.get(), " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(300ms);
    }
  });
  std::this_thread::sleep_for(700ms);  // every dribbled body holds its share, and is old enough to be pushed out
  const std::string bon = R"({"identifiant":"awa","pin_hash_hex":"pin-awa"})";
  for (int i = 0; i < 5; ++i) {
    const auto [statut, corps] = statut_et_corps(echanger_depuis(20, hote.port, requete("POST", "/api/wifi/login", bon)));
    EXPECT_EQ(statut, 200) << corps;
    const auto rejoindre = statut_et_corps(echanger_depuis(21, hote.port, requete("POST", "/api/wifi/rejoindre", R"({"code":"123456"})")));
    EXPECT_EQ(rejoindre.first, 404) << rejoindre.second;
    EXPECT_NE(rejoindre.second.find("Code d'invitation introuvable"), std::string::npos) << rejoindre.second;
  }
  EXPECT_EQ(enregistrer_releve(hote)["ok"], true);
  fin = true;
  egrener.join();
}

// 900 downloads of a 4 MB file that are never read, from nine devices: a phone is answered,
// the owner saves, and the host holds one copy of the file, not one per answer.
TEST_F(EquipeCharge, TelechargementsRetenusSansCopieParReponse) {
  HoteEssai hote(dossier.chemin, {"4096", "4096"});
  ASSERT_NE(hote.port, 0);
  std::vector<Prise> retenus;
  for (int i = 0; i < 900; ++i) {
    Prise p = connecter_depuis(static_cast<std::uint8_t>(2 + i % 9), hote.port);
    ASSERT_TRUE(p.valide() && envoyer(p, requete("GET", "/gros.bin"))) << i;
    retenus.push_back(std::move(p));
  }
  std::this_thread::sleep_for(1s);  // every answer is under way
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(statut_et_corps(echanger_depuis(20, hote.port, requete("GET", "/api/wifi/info"))).first, 200);
  }
  EXPECT_EQ(enregistrer_releve(hote)["ok"], true);
  EXPECT_LT(hote.memoire_max(), 300U << 20) << "at most a few copies of the 4 MB file";
  // A held download still gets its whole file when it reads at last.
  const auto gros = lire_jusqu_a_fermeture(retenus.back());
  ASSERT_TRUE(gros.has_value());
  EXPECT_EQ(statut_et_corps(*gros).second.size(), 4U << 20);
}

#ifdef KOVALI_PROGRAMME
// The owner's program in browser mode (the window on Windows), on a port of the test's.
class ProgrammeNavigateur : public Processus {
 public:
  static constexpr std::string_view JETON = "5e1f0c2a9b8d7e6f5e1f0c2a9b8d7e6f5e1f0c2a9b8d7e6f5e1f0c2a9b8d7e6f";
  ProgrammeNavigateur(const std::filesystem::path& dossier, std::uint16_t port_choisi)
      : Processus({KOVALI_PROGRAMME, "--navigateur", "--port", std::to_string(port_choisi)}, dossier,
                  {"KOVALI_JETON=" + std::string(JETON)}),
        port(port_choisi) {
    pret = ligne().starts_with("Adresse : ");
  }
  // One call of the bridge as the window makes it; status and body.
  std::pair<int, std::string> invoquer(const json& appel) const {
    const std::string corps = appel.dump();
    const std::string texte = "POST /__hote/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Type: application/json\r\nX-Kovali-Jeton: " + std::string(JETON) +
                              "\r\nContent-Length: " + std::to_string(corps.size()) + "\r\nConnection: close\r\n\r\n" + corps;
    const Prise prise = connecter(port, 5000);
    if (!prise.valide() || !envoyer(prise, texte)) return {0, ""};
    return statut_et_corps(lire_jusqu_a_fermeture(prise).value_or(""));
  }
  std::uint16_t port;
  bool pret = false;
};

// 64 local connections held on the owner's window server (32 heads dribbled a byte at a time,
// 32 calls without the token announcing 60 MB bodies): the bridge still answers the window,
// and the window's large save arrives whole.
TEST_F(EquipeCharge, FenetreDuProprietaireRepondMalgreSoixanteQuatreConnexionsTenues) {
  ProgrammeNavigateur programme(dossier.chemin, port_libre());
  ASSERT_TRUE(programme.pret);
  const std::string hote = "Host: 127.0.0.1:" + std::to_string(programme.port) + "\r\n";
  std::vector<Prise> tenues;
  for (int i = 0; i < 64; ++i) {
    Prise p = connecter(programme.port, 2000);
    const std::string debut = i % 2 == 0 ? std::string("P")
                                         : "POST /__hote/invoke HTTP/1.1\r\n" + hote +
                                               "Content-Type: application/json\r\nContent-Length: 60000000\r\n\r\n{";
    ASSERT_TRUE(p.valide() && envoyer(p, debut)) << i;
    tenues.push_back(std::move(p));
  }
  std::atomic<bool> fin{false};
  std::thread egrener([&] {
    while (!fin) {
      for (auto& p : tenues) ::send(p.get(), " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(300ms);
    }
  });
  std::this_thread::sleep_for(500ms);
  for (int i = 0; i < 3; ++i) {
    const auto [statut, corps] = programme.invoquer({{"commande", "etat_serveur_wifi"}, {"arguments", json::object()}});
    EXPECT_EQ(statut, 200) << corps;
  }
  const std::string contenu(3U << 20, 'A');  // 2.25 MB once decoded
  const auto [statut, corps] = programme.invoquer({{"commande", "enregistrer_fichier_local"},
                                                   {"arguments", {{"dossierApp", "KOVALI"},
                                                                  {"nomFichier", "sauvegarde.txt"},
                                                                  {"contenuBase64", contenu},
                                                                  {"ouvrirApres", false}}}});
  EXPECT_EQ(statut, 200) << corps;
  fin = true;
  egrener.join();
}
#endif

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
