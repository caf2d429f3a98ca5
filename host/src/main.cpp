// kovali [--navigateur] [--port N] [--console] [--version] [--help]
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/configuration.hpp"
#include "app/descripteur.hpp"
#include "app/interface_embarquee.hpp"
#include "app/wifi_runtime.hpp"
#include "browser_mode/mode_navigateur.hpp"
#include "browser_mode/serveur_navigateur.hpp"
#include "commands/table_commandes.hpp"
#include "platform/sorties_programme.hpp"
#include "window/fenetre.hpp"

namespace {

// Printed on standard output for --help, and on standard error after any argument error.
constexpr std::string_view AIDE =
    "Utilisation : kovali [--navigateur] [--port N] [--console] [--version] [--help]\n"
    "  (sans option)   ouvre la fenêtre de KOVALI Moziba Pro\n"
    "  --navigateur    sert l'interface sur 127.0.0.1 pour un navigateur ordinaire\n"
    "                  et affiche l'adresse à ouvrir\n"
    "  --port N        port du mode navigateur (47819 par défaut)\n"
    "  --console       (Windows) écrit les messages dans une console, pour un diagnostic\n"
    "  --version       affiche la version du programme\n"
    "  --help          affiche cette aide\n";

struct Options {
  bool navigateur = false;
  std::uint16_t port = kovali::navigateur::PORT_NAVIGATEUR_DEFAUT;
  bool aide = false;
  bool version = false;
  bool console = false;
};

// Accepts only a whole decimal number from 1 to 65535: "8080" gives 8080, while "80a", "0", "-1"
// or "70000" give nothing. from_chars rejects the sign, the end check catches trailing characters,
// and the range test keeps the 16-bit cast exact.
std::optional<std::uint16_t> lire_port(std::string_view texte) {
  unsigned valeur = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  if (erreur != std::errc{} || fin != texte.data() + texte.size() || valeur == 0 || valeur > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(valeur);
}

// The options, or the French reason they cannot be understood.
std::pair<Options, std::string> lire_options(int argc, char** argv) {
  Options options;
  // Arguments are read in order. The first unknown one, or a bad --port, stops reading and returns
  // the options gathered so far along with the reason.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--navigateur") {
      options.navigateur = true;
    } else if (argument == "--console") {
      options.console = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--help" || argument == "-h") {
      options.aide = true;
    } else if (argument == "--port") {
      if (i + 1 >= argc) return {options, "l'option --port attend un numéro de port."};
      // --port consumes the next argument, so i moves past it.
      const auto port = lire_port(argv[++i]);
      if (!port) return {options, "port invalide : « " + std::string(argv[i]) + " » (attendu : 1 à 65535)."};
      options.port = *port;
    } else {
      return {options, "option inconnue : « " + std::string(argument) + " »."};
    }
  }
  return {options, {}};
}

}  // namespace

int main(int argc, char** argv) {
  const auto [options, erreur] = lire_options(argc, argv);
  // Output is prepared before any message, even the error message, so --console applies to it with
  // whatever options were read.
  kovali::plateforme::preparer_sorties(options.console);
  if (!erreur.empty()) {
    std::cerr << "kovali : " << erreur << '\n' << AIDE;
    // Exit code 2 marks a command-line error, apart from 0 for help or version.
    return 2;
  }
  // Help wins over --version when both are given; neither opens anything.
  if (options.aide) {
    std::cout << AIDE;
    return 0;
  }
  if (options.version) {
    std::cout << kovali::descripteur::NOM_PRODUIT << ' ' << KOVALI_VERSION << '\n';
    return 0;
  }
  // Both modes share one runtime, configuration and command table, built only once no option has
  // ended the program.
  kovali::WifiRuntime runtime;
  runtime.interface = kovali::resolveur_interface_embarquee();
  const auto configuration = kovali::configuration_ou_arret();
  const auto commandes = kovali::commandes::construire_table_commandes();
  if (options.navigateur) {
    // The callback ignores the text it receives and only calls demarrage_reussi.
    return kovali::navigateur::lancer_mode_navigateur(configuration, options.port, commandes, runtime,
                                                      [](const std::string&) { kovali::plateforme::demarrage_reussi(); });
  }
  // Without --navigateur the window is opened, and the raw arguments are passed on.
  return kovali::fenetre::lancer_fenetre(configuration, commandes, runtime, argc, argv);
}
