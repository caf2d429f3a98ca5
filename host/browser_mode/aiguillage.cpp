#include "browser_mode/aiguillage.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include "app/descripteur.hpp"
#include "app/texte.hpp"
#include "platform/comparaison.hpp"

namespace kovali::navigateur {

using plateforme::egal_temps_constant;

namespace {

// Rejects with the host's French message as a plain text, as the window's bridge does.
constexpr std::string_view SCRIPT_PONT =
    "<script>(()=>{const invoke=async(commande,args)=>{let r;"
    "try{r=await fetch('/__hote/invoke',{method:'POST',credentials:'same-origin',"
    "headers:{'Content-Type':'application/json'},body:JSON.stringify({commande,arguments:args??{}})});}"
    "catch(e){throw \"L'hôte KOVALI ne répond pas : \"+e;}"
    "let d=null;try{d=await r.json();}catch(e){}"
    "if(d&&d.ok===true)return d.resultat;"
    "throw d&&typeof d.erreur==='string'?d.erreur:\"Réponse inattendue de l'hôte KOVALI (\"+r.status+\").\";};"
    "Object.defineProperty(window,'__KOVALI_HOTE__',{value:Object.freeze({invoke}),writable:false,configurable:false});"
    "})();</script>";

// Below this, the ordinary parse is quick enough and the only one used.
constexpr std::size_t SEUIL_LECTURE_EN_PLACE = 1024 * 1024;
constexpr std::string_view REFUS_GROS_CORPS = "Corps trop volumineux pour cette commande.";

ReponseHttp reponse_json(int statut, const nlohmann::json& corps) {
  ReponseHttp r;
  r.statut = statut;
  r.entetes = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
  r.corps = corps.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

ReponseHttp refus(int statut, std::string_view message) {
  return reponse_json(statut, {{"ok", false}, {"erreur", message}});
}

bool caractere_base64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

}  // namespace

std::optional<nlohmann::json> analyser_sans_contenu(std::string_view corps) {
  constexpr std::string_view cle = R"("contenuBase64":")";
  const auto debut_cle = corps.find(cle);
  if (debut_cle == std::string_view::npos || debut_cle == 0) return std::nullopt;
  if (corps[debut_cle - 1] != ',' && corps[debut_cle - 1] != '{') return std::nullopt;
  const auto debut = debut_cle + cle.size();
  const auto fin = corps.find('"', debut);
  if (fin == std::string_view::npos || corps.find(cle, fin) != std::string_view::npos) return std::nullopt;
  const std::string_view contenu = corps.substr(debut, fin - debut);
  if (!std::all_of(contenu.begin(), contenu.end(), caractere_base64)) return std::nullopt;
  std::string reste;
  reste.reserve(corps.size() - contenu.size());
  reste.append(corps.substr(0, debut)).append(corps.substr(fin));
  auto json = nlohmann::json::parse(reste, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto arguments = json.find("arguments");
  if (arguments == json.end() || !arguments->is_object()) return std::nullopt;
  const auto champ = arguments->find("contenuBase64");
  if (champ == arguments->end() || *champ != "") return std::nullopt;
  *champ = std::string(contenu);
  return json;
}

std::string inserer_script_pont(std::string html) {
  const std::string bas = minuscules_ascii(html);
  auto position = bas.find("<head");
  if (position != std::string::npos) position = bas.find('>', position);
  html.insert(position == std::string::npos ? 0 : position + 1, SCRIPT_PONT);
  return html;
}

Aiguillage::Aiguillage(ParametresAiguillage parametres) : p_(std::move(parametres)) {}

std::string Aiguillage::nom_cookie() const { return "kovali_jeton_" + std::to_string(p_.port); }

bool Aiguillage::hote_accepte(std::string_view hote) const {
  const std::string port = ":" + std::to_string(p_.port);
  return hote == "127.0.0.1" + port || hote == "localhost" + port;
}

bool Aiguillage::origine_acceptee(const RequeteHttp& requete) const {
  const std::string_view origine = requete.entete("origin");
  if (!origine.empty()) {
    const std::string port = ":" + std::to_string(p_.port);
    if (origine != "http://127.0.0.1" + port && origine != "http://localhost" + port) return false;
  }
  const std::string_view site = requete.entete("sec-fetch-site");
  return site.empty() || site == "same-origin" || site == "none";
}

bool Aiguillage::authentifiee(const RequeteHttp& requete) const {
  if (const auto cookie = requete.cookie(nom_cookie()); cookie && egal_temps_constant(*cookie, p_.jeton)) return true;
  const std::string_view entete = requete.entete("x-kovali-jeton");
  return !entete.empty() && egal_temps_constant(entete, p_.jeton);
}

std::size_t Aiguillage::taille_max_corps(const RequeteHttp& requete) const {
  const bool pont = requete.methode == "POST" && requete.chemin() == CHEMIN_PONT && hote_accepte(requete.entete("host")) &&
                    origine_acceptee(requete) && authentifiee(requete);
  return pont ? TAILLE_MAX_CORPS_PONT : 0;
}

std::variant<ReponseHttp, std::size_t> Aiguillage::examiner(const RequeteHttp& tete) const {
  auto statut_seul = [](int statut) {
    ReponseHttp r;
    r.statut = statut;
    return r;
  };
  if (!tete.entete("transfer-encoding").empty()) return statut_seul(501);
  std::size_t longueur = 0;
  if (const auto texte = tete.entete("content-length"); !texte.empty()) {
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), longueur);
    if (erreur != std::errc{} || fin != texte.data() + texte.size()) return statut_seul(400);
  }
  const std::size_t limite = taille_max_corps(tete);
  if (longueur > 0 && limite == 0) return repondre(tete);
  if (longueur > limite) return statut_seul(413);
  return longueur;
}

ReponseHttp Aiguillage::repondre(const RequeteHttp& requete) const {
  if (!hote_accepte(requete.entete("host"))) return refus(403, "Requête refusée : hôte inattendu.");
  if (requete.chemin() == CHEMIN_PONT) {
    if (requete.methode != "POST") return refus(405, "Méthode non permise : utilisez POST.");
    return invoquer(requete);
  }
  if (requete.methode != "GET" && requete.methode != "HEAD") return refus(405, "Méthode non permise.");
  ReponseHttp r = servir_interface(requete);
  r.sans_corps = requete.methode == "HEAD";
  return r;
}

ReponseHttp Aiguillage::servir_interface(const RequeteHttp& requete) const {
  if (const auto jeton = requete.parametre("jeton"); jeton && egal_temps_constant(*jeton, p_.jeton)) {
    ReponseHttp r;
    r.statut = 303;
    r.entetes = {{"Location", "/"},
                 {"Set-Cookie", nom_cookie() + "=" + p_.jeton + "; Path=/; HttpOnly; SameSite=Strict"},
                 {"Cache-Control", "no-store"},
                 {"Referrer-Policy", "no-referrer"}};
    return r;
  }
  auto fichier = p_.interface(decoder_pourcent(requete.chemin(), Plus::litteral));
  if (!fichier) return refus(404, "Interface absente de cet exécutable.");
  ReponseHttp r;
  r.entetes = {{"Content-Type", fichier->type_media},
               {"X-Content-Type-Options", "nosniff"},
               {"Referrer-Policy", "no-referrer"},
               {"Cache-Control", "no-cache"}};
  if (est_html(*fichier)) {
    r.entetes.emplace_back("Content-Security-Policy", std::string(descripteur::POLITIQUE_SECURITE));
    r.entetes.emplace_back("X-Frame-Options", "DENY");
    r.corps = inserer_script_pont(*fichier->corps);
  } else {
    r.corps = *fichier->corps;
  }
  return r;
}

ReponseHttp Aiguillage::invoquer(const RequeteHttp& requete) const {
  if (!origine_acceptee(requete)) return refus(403, "Requête refusée : origine étrangère.");
  if (!authentifiee(requete)) return refus(403, "Requête refusée : jeton absent ou invalide.");
  const std::string_view type = requete.entete("content-type");
  if (type.substr(0, std::string_view("application/json").size()) != "application/json") {
    return refus(400, "Type de contenu attendu : application/json.");
  }
  // The bridge script writes the command first: a large body for another command is refused unread.
  const std::string debut_gros_corps = R"({"commande":")" + std::string(COMMANDE_GROS_CORPS) + R"(")";
  if (requete.corps.size() > TAILLE_MAX_CORPS && requete.corps.compare(0, debut_gros_corps.size(), debut_gros_corps) != 0) {
    return refus(413, REFUS_GROS_CORPS);
  }
  auto rapide = requete.corps.size() > SEUIL_LECTURE_EN_PLACE ? analyser_sans_contenu(requete.corps) : std::nullopt;
  const auto corps = rapide ? std::move(*rapide) : nlohmann::json::parse(requete.corps, nullptr, false);
  if (corps.is_discarded() || !corps.is_object() || !corps.contains("commande") || !corps["commande"].is_string()) {
    return refus(400, "Corps attendu : {\"commande\": \"…\", \"arguments\": {…}}.");
  }
  const auto& commande = corps["commande"].get_ref<const std::string&>();
  // A repeated "commande" key would slip past the check above: JSON keeps the last one.
  if (requete.corps.size() > TAILLE_MAX_CORPS && commande != COMMANDE_GROS_CORPS) {
    return refus(413, REFUS_GROS_CORPS);
  }
  // By reference: the arguments of a backup's save run to hundreds of megabytes.
  const auto arguments = corps.find("arguments");
  const nlohmann::json vide = nlohmann::json::object();
  const auto reponse = p_.commandes->appeler(commande, arguments == corps.end() ? vide : *arguments, *p_.runtime);
  return reponse_json(reponse.statut_http(), reponse.enveloppe());
}

}  // namespace kovali::navigateur
