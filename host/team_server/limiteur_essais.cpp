#include "team_server/limiteur_essais.hpp"

#include <algorithm>

namespace kovali::equipe {

std::string message_trop_de_tentatives(std::uint64_t attente_ms) {
  const std::uint64_t secondes = std::max<std::uint64_t>(1, (attente_ms + 999) / 1000);
  return "Trop de tentatives échouées. Réessayez dans " + std::to_string(secondes) +
         (secondes == 1 ? " seconde." : " secondes.");
}

std::string cle_bornee(std::string_view cle) {
  if (cle.size() <= CLE_MAX_OCTETS) return std::string(cle);
  // 64-bit FNV-1a over the whole key: two long keys with one start stay apart.
  std::uint64_t empreinte = 0xcbf29ce484222325ULL;
  for (const char c : cle) empreinte = (empreinte ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  static constexpr char HEX[] = "0123456789abcdef";
  std::string bornee(cle.substr(0, CLE_MAX_OCTETS - 17));
  bornee += '#';
  for (int decalage = 60; decalage >= 0; decalage -= 4) bornee += HEX[(empreinte >> decalage) & 0xF];
  return bornee;
}

void LimiteurEssais::oublier_les_anciennes(std::uint64_t maintenant) {
  std::erase_if(entrees_, [&](const auto& paire) {
    const Entree& e = paire.second;
    return e.bloque_jusqua <= maintenant && maintenant - std::min(e.dernier, maintenant) >= reglages_.oubli_ms;
  });
}

std::string LimiteurEssais::cle_retenue(std::string_view cle, std::uint64_t maintenant) {
  std::string texte = cle_bornee(cle);
  if (entrees_.contains(texte)) return texte;
  if (entrees_.size() >= reglages_.entrees_max) oublier_les_anciennes(maintenant);
  // One place always stays free for the overflow key.
  if (entrees_.size() + 1 >= reglages_.entrees_max) return std::string(CLE_DEBORDEMENT);
  return texte;
}

std::optional<std::uint64_t> LimiteurEssais::attente(std::string_view cle, std::uint64_t maintenant) {
  std::lock_guard verrou(mutex_);
  const auto it = entrees_.find(cle_retenue(cle, maintenant));
  if (it == entrees_.end() || it->second.bloque_jusqua <= maintenant) return std::nullopt;
  return it->second.bloque_jusqua - maintenant;
}

void LimiteurEssais::echec(std::string_view cle, std::uint64_t maintenant) {
  std::lock_guard verrou(mutex_);
  Entree& e = entrees_[cle_retenue(cle, maintenant)];
  if (e.bloque_jusqua <= maintenant && maintenant - std::min(e.dernier, maintenant) >= reglages_.oubli_ms) e = {};
  e.echecs = std::min<std::uint32_t>(e.echecs + 1, 64);
  e.dernier = maintenant;
  if (e.echecs <= reglages_.essais_libres) return;
  const std::uint32_t rang = std::min<std::uint32_t>(e.echecs - reglages_.essais_libres - 1, 30);
  const std::uint64_t attente = std::min(reglages_.attente_initiale_ms << rang, reglages_.attente_max_ms);
  e.bloque_jusqua = maintenant + attente;
}

void LimiteurEssais::succes(std::string_view cle) {
  std::lock_guard verrou(mutex_);
  if (const auto it = entrees_.find(cle_bornee(cle)); it != entrees_.end()) entrees_.erase(it);
}

std::size_t LimiteurEssais::taille() {
  std::lock_guard verrou(mutex_);
  return entrees_.size();
}

}  // namespace kovali::equipe
