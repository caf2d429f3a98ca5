#include "team_server/fichier_etat.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "commands/nettoyer_nom.hpp"
#include "platform/fichiers.hpp"
#include "platform/texte_systeme.hpp"
#include "team_server/file_mutations.hpp"
#include "team_server/outils_json.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view NOM_FICHIER = "wifi_state.json";
// The file each write replaced: where start-up goes when the state file cannot be read.
constexpr std::string_view NOM_PRECEDENT = "wifi_state.precedent.json";
constexpr std::string_view QUOI_ETAT = "Le fichier d’état du partage Wi-Fi";
constexpr std::string_view REPART_SANS = ". Le partage repart sans lui : les appareils devront peut-être se reconnecter.";

bool session_rechargeable(const json& session, std::uint64_t maintenant) {
  if (!session.is_object() || est_vrai(session, "revoquee")) return false;
  const auto expire = entier_non_signe(session, "expire_le_ms");
  return expire && *expire > maintenant;
}

// The whole file, or nothing when it is missing; a file that exists but cannot be opened is
// reported as unreadable.
struct Lecture {
  bool existe = false;
  std::optional<std::string> texte;
};

Lecture lire_entier(const std::filesystem::path& chemin) {
  std::error_code erreur;
  if (!std::filesystem::exists(chemin, erreur)) return {};
  std::ifstream flux(chemin, std::ios::binary);
  if (!flux) return {true, std::nullopt};
  std::stringstream contenu;
  contenu << flux.rdbuf();
  if (flux.bad()) return {true, std::nullopt};
  return {true, contenu.str()};
}

// Moves the file aside and says so to the owner; `quoi` names it in the message.
void garder_de_cote(WifiState& etat, const std::filesystem::path& chemin, std::int64_t maintenant_ms,
                    const std::string& quoi, std::string_view suite) {
  const auto cote = plateforme::mettre_de_cote(chemin, maintenant_ms);
  if (cote.ok()) {
    etat.mis_de_cote.push_back(quoi + " était illisible : il a été mis de côté sous le nom « " +
                               plateforme::texte_utf8(cote.valeur().filename()) + " »" + std::string(suite));
  } else {
    etat.mis_de_cote.push_back(quoi + " est illisible et n’a pas pu être mis de côté (" + cote.erreur() + ")" +
                               std::string(suite));
  }
}

std::optional<json> objet_lu(const Lecture& lecture) {
  auto lu = lecture.texte ? parser_json(*lecture.texte) : std::nullopt;
  if (!lu || !lu->is_object()) return std::nullopt;
  return lu;
}

// The state file, or its last good copy when it cannot be read; whatever cannot be read is moved
// aside (after both were read: nothing is moved or written before that) and the owner is told
// which file was kept aside and which one the server starts from.
std::optional<json> lire_etat_ou_precedent(WifiState& etat, const std::filesystem::path& chemin,
                                           std::int64_t maintenant_ms) {
  const Lecture lecture = lire_entier(chemin);
  if (auto lu = objet_lu(lecture)) return lu;
  const auto precedent = chemin.parent_path() / NOM_PRECEDENT;
  const Lecture lecture_precedent = lire_entier(precedent);
  auto lu_precedent = objet_lu(lecture_precedent);
  const std::string reprise = "sa dernière copie valide, « " + std::string(NOM_PRECEDENT) + " »";
  if (lecture.existe) {
    garder_de_cote(etat, chemin, maintenant_ms, std::string(QUOI_ETAT),
                   lu_precedent ? ". Le partage repart de " + reprise +
                                      " : un appareil connecté juste avant l’arrêt devra peut-être se reconnecter."
                                : std::string(REPART_SANS));
  } else if (lu_precedent) {
    // A stop between the two renames of a write: the new file never took the name.
    etat.mis_de_cote.push_back(std::string(QUOI_ETAT) + " manquait : le partage repart de " + reprise + ".");
  }
  if (lecture_precedent.existe && !lu_precedent) {
    garder_de_cote(etat, precedent, maintenant_ms, "Le fichier d’état précédent du partage Wi-Fi",
                   lecture.existe ? "." : REPART_SANS);
  }
  return lu_precedent;
}

void reprendre_etat(WifiState& etat, const json& lu, std::uint64_t maintenant) {
  if (const auto it = lu.find("sessions"); it != lu.end() && it->is_array()) {
    json gardees = json::array();
    for (const auto& session : *it) {
      if (session_rechargeable(session, maintenant)) gardees.push_back(session);
    }
    etat.sessions = std::move(gardees);
  }
  if (const auto it = lu.find("applied_op_uuids"); it != lu.end() && it->is_array()) {
    etat.applied_op_uuids.clear();
    for (const auto& op : *it) {
      if (op.is_string()) etat.applied_op_uuids.push_back(op.get<std::string>());
    }
  }
  if (const auto revision = entier_non_signe(lu, "revision")) etat.revision = std::max(etat.revision, *revision);
  if (const auto n = entier_non_signe(lu, "sequence_confirmee")) etat.sequence_confirmee = *n;
  if (const auto n = entier_non_signe(lu, "sequence_donnee")) etat.sequence_donnee = std::max(*n, etat.sequence_confirmee);
  // Marked changes not confirmed yet stand over the accounts and invitations of the owner's snapshot.
  const auto reprendre_marque = [&](std::string_view marque, std::string_view liste, std::uint64_t& cible_marque,
                                    json& cible_liste) {
    const auto n = entier_non_signe(lu, marque);
    const auto it = lu.find(liste);
    if (!n || *n <= etat.sequence_confirmee || it == lu.end() || !it->is_array()) return;
    cible_marque = *n;
    etat.sequence_donnee = std::max(etat.sequence_donnee, *n);
    cible_liste = *it;
  };
  reprendre_marque("comptes_maj", "comptes", etat.comptes_maj, etat.comptes);
  reprendre_marque("invitations_maj", "invitations", etat.invitations_maj, etat.invitations);
}

bool deja_en_file(const WifiState& etat, std::string_view op) { return sequence_en_file(etat, op) != 0; }

void noter_op(WifiState& etat, const std::string& op) {
  if (std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), op) == etat.applied_op_uuids.end()) {
    etat.applied_op_uuids.push_back(op);
  }
}

}  // namespace

std::optional<std::filesystem::path> chemin_fichier_etat(const WifiState& etat, const DossierLocal& dossier) {
  if (!dossier) return std::nullopt;
  const auto base = dossier();
  if (!base) return std::nullopt;
  return *base / "KOVALI" / kovali::nettoyer_nom(etat.identifiant_paquet, IDENTIFIANT_PAQUET_REPLI) / NOM_FICHIER;
}

std::optional<CopieEtat> copier_etat(const WifiState& etat, const DossierLocal& dossier) {
  if (!etat.fichiers_lus) return std::nullopt;
  auto chemin = chemin_fichier_etat(etat, dossier);
  if (!chemin) return std::nullopt;
  // The queue itself lives in its log; the numbers say where the owner's side stands in it.
  json contenu = {{"applied_op_uuids", etat.applied_op_uuids},
                  {"revision", etat.revision},
                  {"sequence_confirmee", etat.sequence_confirmee},
                  {"sequence_donnee", etat.sequence_donnee},
                  {"sessions", etat.sessions}};
  // Accounts and invitations the owner's side has not confirmed exist nowhere else.
  if (etat.comptes_maj != 0) contenu.update({{"comptes_maj", etat.comptes_maj}, {"comptes", etat.comptes}});
  if (etat.invitations_maj != 0) {
    contenu.update({{"invitations_maj", etat.invitations_maj}, {"invitations", etat.invitations}});
  }
  return CopieEtat{std::move(*chemin), json_compact(contenu)};
}

void numeroter_copie(WifiStatePartage& partage, CopieEtat& copie) { copie.numero = ++partage.copies_etat; }

namespace {

bool ecrire_copie(const CopieEtat& copie) {
  return plateforme::ecrire_fichier_remplacant_en_gardant(copie.chemin, copie.chemin.parent_path() / NOM_PRECEDENT,
                                                          copie.texte, true)
      .ok();
}

}  // namespace

bool ecrire_copie_dans_l_ordre(WifiStatePartage& partage, const CopieEtat& copie) {
  std::lock_guard verrou(partage.verrou_fichier);
  // A later copy on disk already holds this one's changes; writing this one would undo it.
  if (copie.numero <= partage.copie_ecrite) return true;
  if (!ecrire_copie(copie)) return false;
  partage.copie_ecrite = copie.numero;
  return true;
}

void ecrire_fichier_etat(const WifiState& etat, const DossierLocal& dossier) {
  if (const auto copie = copier_etat(etat, dossier)) ecrire_copie(*copie);
}

json charger_fichier_etat(WifiState& etat, const DossierLocal& dossier, std::int64_t maintenant_ms, bool* log_a_jour) {
  if (log_a_jour != nullptr) *log_a_jour = true;
  json restaurees = json::array();
  if (etat.fichiers_lus) return restaurees;
  const auto chemin = chemin_fichier_etat(etat, dossier);
  const auto chemin_file = chemin_file_mutations(etat, dossier);
  if (!chemin || !chemin_file) return restaurees;
  etat.fichiers_lus = true;

  // Changes an earlier version kept inside the state file: queued again, into the log.
  json anciennes = json::array();
  if (const auto lu = lire_etat_ou_precedent(etat, *chemin, maintenant_ms)) {
    reprendre_etat(etat, *lu, ms_non_signe(maintenant_ms));
    if (const auto it = lu->find("mutations"); it != lu->end() && it->is_array()) anciennes = *it;
  }

  bool reecrire = false;
  const Lecture lecture_file = lire_entier(*chemin_file);
  if (lecture_file.existe) {
    const FileLue lue = lecture_file.texte ? lire_file(*lecture_file.texte, etat.sequence_confirmee) : FileLue{{}, false, 1};
    if (lue.illisibles > 0) {
      garder_de_cote(etat, *chemin_file, maintenant_ms, "La file des modifications reçues des appareils",
                     ". Les modifications lisibles sont gardées et vous seront remises.");
    }
    reecrire = lue.coupee || lue.illisibles > 0;
    for (const auto& entree : lue.entrees) {
      const std::string op = texte_ou_vide(entree, "op_uuid");
      if (deja_en_file(etat, op)) continue;
      etat.sequence_donnee = std::max(etat.sequence_donnee, entier_non_signe(entree, "sequence").value_or(0));
      if (const auto r = entier_non_signe(entree, "revision")) etat.revision = std::max(etat.revision, *r);
      noter_op(etat, op);
      reprendre_en_file(etat, entree);
      restaurees.push_back(entree);
    }
  }
  for (auto& entree : anciennes) {
    if (!entree.is_object()) continue;
    const std::string op = texte_ou_vide(entree, "op_uuid");
    if (op.empty() || deja_en_file(etat, op)) continue;
    noter_op(etat, op);
    mettre_en_file(etat, entree);
    restaurees.push_back(std::move(entree));
    reecrire = true;
  }
  // Lines appended after a torn one would be unreadable in turn: the log starts clean.
  if (reecrire) {
    if (plateforme::ecrire_fichier_remplacant(*chemin_file, texte_file(etat), true).ok()) {
      etat.lignes_a_ecrire.clear();
    } else if (log_a_jour != nullptr) {
      *log_a_jour = false;
    }
  }
  return restaurees;
}

json charger_fichiers_equipe(WifiStatePartage& partage, const DossierLocal& dossier, std::int64_t maintenant_ms) {
  std::lock_guard fichier(partage.verrou_fichier);
  std::lock_guard verrou(partage.verrou);
  bool log_a_jour = true;
  json restaurees = charger_fichier_etat(partage.etat, dossier, maintenant_ms, &log_a_jour);
  if (log_a_jour) partage.sequence_ecrite = std::max(partage.sequence_ecrite, partage.etat.sequence_donnee);
  return restaurees;
}

}  // namespace kovali::equipe
