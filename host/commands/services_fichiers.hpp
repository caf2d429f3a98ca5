#pragma once
// The file and link commands: saving a document under the user's Documents and handing a
// WhatsApp link to the system. Both are stateless.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "commands/table_commandes.hpp"

namespace kovali::commandes {

inline constexpr std::string_view PREFIXE_WHATSAPP = "https://wa.me/";
inline constexpr std::string_view REFUS_URL_EXTERNE =
    "Ouverture refusée : seule l'ouverture de WhatsApp à votre demande est autorisée.";

// Opens a file or URL with the system; on failure, the system's description of why.
using Ouvreur = std::function<Resultat<void>(std::string_view cible)>;

struct DemandeEnregistrement {
  std::string_view dossier_app;
  std::string_view nom_fichier;
  std::string_view contenu_base64;
  bool ouvrir_apres = false;
};

// Result: the full path written, as text.
Resultat<nlohmann::json> enregistrer_fichier_local(const DemandeEnregistrement& demande, const std::filesystem::path& base,
                                   const Ouvreur& ouvrir);
Resultat<nlohmann::json> ouvrir_url_externe(std::string_view url, const Ouvreur& ouvrir);

bool url_externe_autorisee(std::string_view url);

// Registers enregistrer_fichier_local and ouvrir_url_externe, working on the user's real
// folders and the system's opener.
void enregistrer_commandes_fichiers(TableCommandes& table);

}  // namespace kovali::commandes
