/*
 * Parses one HTTP request. analyser_tete turns a complete head into a TeteLan. LectureRequete
 * accumulates bytes until the head's blank line, then the body up to content_length, and
 * lire_requete drives that reader with a blocking read function. The listener's loop feeds
 * LectureRequete itself, may change the expected length through attendre_corps once the head is
 * read, and calls prendre after recevoir or fin_de_flux reports prete.
 */
#include "team_server/requete_lan.hpp"

#include <array>
#include <limits>
#include <vector>

#include "app/texte.hpp"

namespace kovali::equipe {

namespace {

bool est_blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Splits on runs of whitespace and drops empty tokens, so "GET  /a   HTTP/1.1" gives three words.
std::vector<std::string_view> mots(std::string_view ligne) {
  std::vector<std::string_view> resultat;
  std::size_t i = 0;
  while (i < ligne.size()) {
    while (i < ligne.size() && est_blanc(ligne[i])) ++i;
    const std::size_t debut = i;
    while (i < ligne.size() && !est_blanc(ligne[i])) ++i;
    if (i > debut) resultat.push_back(ligne.substr(debut, i - debut));
  }
  return resultat;
}

}  // namespace

std::size_t lire_content_length(std::string_view valeur) {
  if (!valeur.empty() && valeur.front() == '+') valeur.remove_prefix(1);
  if (valeur.empty()) return 0;
  std::uint64_t total = 0;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (char c : valeur) {
    if (c < '0' || c > '9') return 0;
    const auto chiffre = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying that total*10+digit stays within uint64, so an overflow yields 0
    // rather than a wrapped value. Anything above CORPS_MAX is cut down to it: "9999999" gives
    // 4194304.
    if (total > (max - chiffre) / 10) return 0;
    total = total * 10 + chiffre;
  }
  return total > CORPS_MAX ? CORPS_MAX : static_cast<std::size_t>(total);
}

std::optional<std::string> lire_bearer(std::string_view valeur) {
  // Six characters or fewer cannot hold "Bearer ". "Bearer " alone passes and yields an empty
  // token.
  if (valeur.size() <= 6) return std::nullopt;
  const std::string_view debut = valeur.substr(0, 7);
  if (debut != "Bearer " && debut != "bearer ") return std::nullopt;
  return std::string(rogner(valeur.substr(7)));
}

std::optional<TeteLan> analyser_tete(std::string_view tete_brute) {
  // Every view below points into this local copy, so each field that is kept is copied into a
  // string before returning.
  const std::string tete = utf8_remplace(tete_brute);
  std::vector<std::string_view> lignes;
  std::string_view reste = tete;
  while (!reste.empty()) {
    const std::size_t fin = reste.find('\n');
    std::string_view ligne = reste.substr(0, fin);
    // A CR is dropped only before an LF. The head's final CRLF CRLF leaves one empty last line,
    // which has no colon and is skipped.
    if (fin != std::string_view::npos && !ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    lignes.push_back(ligne);
    if (fin == std::string_view::npos) break;
    reste.remove_prefix(fin + 1);
  }
  if (lignes.empty()) return std::nullopt;
  const auto premiers = mots(lignes.front());
  if (premiers.size() < 2) return std::nullopt;

  TeteLan resultat;
  resultat.requete.method = std::string(premiers[0]);
  const std::string_view cible = premiers[1];
  resultat.requete.cible = std::string(cible);
  if (premiers.size() > 2) resultat.requete.version = std::string(premiers[2]);
  const std::size_t question = cible.find('?');
  resultat.requete.path = decoder_pourcent(cible.substr(0, question), Plus::espace);
  if (question != std::string_view::npos) resultat.requete.query = std::string(cible.substr(question + 1));

  for (std::size_t i = 1; i < lignes.size(); ++i) {
    const std::string_view ligne = lignes[i];
    const std::size_t deux_points = ligne.find(':');
    // Lines without a colon are ignored. A repeated header keeps its last value, except Host.
    if (deux_points == std::string_view::npos) continue;
    const std::string nom = minuscules_ascii(rogner(ligne.substr(0, deux_points)));
    const std::string_view valeur = rogner(ligne.substr(deux_points + 1));
    resultat.requete.entetes.emplace_back(nom, valeur);
    if (nom == "authorization") {
      if (auto jeton = lire_bearer(valeur)) resultat.requete.token = std::move(*jeton);
    } else if (nom == "content-length") {
      resultat.content_length = lire_content_length(valeur);
    } else if (nom == "if-none-match") {
      resultat.requete.if_none_match = std::string(valeur);
    } else if (nom == "accept-encoding") {
      resultat.requete.accept_encoding = std::string(valeur);
    } else if (nom == "host") {
      // Two Host headers name no single host: the check refuses the empty value.
      resultat.requete.host = resultat.requete.host ? std::string() : std::string(valeur);
    }
  }
  return resultat;
}

LectureRequete::Avancee LectureRequete::recevoir(std::string_view octets) {
  static constexpr std::string_view FIN_TETE = "\r\n\r\n";
  if (!tete_) {
    // Only the new bytes and the three before them can complete the blank line.
    const std::size_t depart = tampon_.size() >= 3 ? tampon_.size() - 3 : 0;
    tampon_.append(octets);
    const std::size_t fin = tampon_.find(FIN_TETE, depart);
    // The next read would start with more than the largest head: give up now.
    if (fin == std::string::npos) return tampon_.size() > TETE_MAX ? Avancee::abandon : Avancee::continuer;
    taille_tete_ = fin + FIN_TETE.size();
    tete_ = analyser_tete(std::string_view(tampon_).substr(0, taille_tete_));
    if (!tete_) return Avancee::abandon;
    tampon_.erase(0, taille_tete_);  // what remains is the start of the body
  } else {
    // The body's size is known (and taken from the listener's budget): one allocation, not
    // a doubling that would hold twice a large body.
    if (tampon_.capacity() < tete_->content_length) tampon_.reserve(tete_->content_length);
    tampon_.append(octets);
  }
  // A head with no Content-Length, or one that counts as 0, is ready at once.
  return tampon_.size() >= tete_->content_length ? Avancee::prete : Avancee::continuer;
}

LanRequest LectureRequete::prendre() {
  // Moves the request out of tete_, so prendre gives a full result only once.
  LanRequest requete = std::move(tete_->requete);
  if (tete_->content_length > 0) {
    // Bytes beyond the announced length are dropped. With a length of 0 the body stays empty,
    // whatever arrived.
    if (tampon_.size() > tete_->content_length) tampon_.resize(tete_->content_length);
    requete.body = std::move(tampon_);
  }
  return requete;
}

std::optional<LanRequest> lire_requete(const LecteurOctets& lire) {
  LectureRequete lecture;
  std::array<char, TAILLE_MORCEAU> morceau{};
  while (true) {
    const long lus = lire(morceau);
    const auto avancee = lus > 0 ? lecture.recevoir(std::string_view(morceau.data(), static_cast<std::size_t>(lus)))
                                 : lecture.fin_de_flux();
    if (avancee == LectureRequete::Avancee::prete) return lecture.prendre();
    if (avancee == LectureRequete::Avancee::abandon) return std::nullopt;
  }
}

}  // namespace kovali::equipe
