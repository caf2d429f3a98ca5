#include "team_server/file_mutations.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/fichiers.hpp"
#include "team_server/fichier_etat.hpp"
#include "team_server/reponse_lan.hpp"

namespace kovali::equipe {

namespace {

constexpr std::string_view NOM_FILE = "wifi_file.log";

std::string ligne_de(const json& entree) { return json_compact(entree) + "\n"; }

std::uint64_t sequence_de(const json& entree) { return entier_non_signe(entree, "sequence").value_or(0); }

}  // namespace

std::optional<std::filesystem::path> chemin_file_mutations(const WifiState& etat, const DossierLocal& dossier) {
  auto etat_chemin = chemin_fichier_etat(etat, dossier);
  if (!etat_chemin) return std::nullopt;
  return etat_chemin->parent_path() / NOM_FILE;
}

bool file_pleine(const WifiState& etat) {
  return etat.mutations.size() >= FILE_MODIFICATIONS_MAX || etat.octets_file >= FILE_OCTETS_MAX;
}

std::uint64_t mettre_en_file(WifiState& etat, json entree) {
  const std::uint64_t sequence = ++etat.sequence_donnee;
  entree["sequence"] = sequence;
  entree["revision"] = etat.revision;
  const std::string ligne = ligne_de(entree);
  etat.octets_file += ligne.size();
  etat.lignes_a_ecrire += ligne;
  etat.derniere_a_ecrire = sequence;
  etat.sequences_en_file.insert_or_assign(std::string(texte_vu(entree, "op_uuid")), sequence);
  etat.mutations.push_back(std::move(entree));
  return sequence;
}

void noter_comptes_changes(WifiState& etat) { etat.comptes_maj = ++etat.sequence_donnee; }

void noter_invitations_changees(WifiState& etat) { etat.invitations_maj = ++etat.sequence_donnee; }

void reprendre_en_file(WifiState& etat, json entree) {
  etat.octets_file += ligne_de(entree).size();
  etat.sequences_en_file.insert_or_assign(std::string(texte_vu(entree, "op_uuid")), sequence_de(entree));
  etat.mutations.push_back(std::move(entree));
}

std::uint64_t sequence_en_file(const WifiState& etat, std::string_view op_uuid) {
  const auto trouvee = etat.sequences_en_file.find(std::string(op_uuid));
  return trouvee == etat.sequences_en_file.end() ? 0 : trouvee->second;
}

bool confirmer_file(WifiState& etat, std::uint64_t jusqu_a) {
  jusqu_a = std::min(jusqu_a, etat.sequence_donnee);
  if (jusqu_a <= etat.sequence_confirmee) return false;
  etat.sequence_confirmee = jusqu_a;
  if (etat.comptes_maj <= jusqu_a) etat.comptes_maj = 0;
  if (etat.invitations_maj <= jusqu_a) etat.invitations_maj = 0;
  auto& entrees = etat.mutations.get_ref<json::array_t&>();
  const auto fin = std::find_if(entrees.begin(), entrees.end(), [&](const json& e) { return sequence_de(e) > jusqu_a; });
  for (auto it = entrees.begin(); it != fin; ++it) {
    etat.octets_file -= std::min(etat.octets_file, ligne_de(*it).size());
    etat.sequences_en_file.erase(std::string(texte_vu(*it, "op_uuid")));
  }
  entrees.erase(entrees.begin(), fin);
  return true;
}

std::string texte_file(const WifiState& etat) {
  std::string texte;
  for (const auto& entree : etat.mutations) texte += ligne_de(entree);
  return texte;
}

bool rendre_durable(WifiStatePartage& partage, const DossierLocal& dossier, std::uint64_t sequence) {
  std::lock_guard fichier(partage.verrou_fichier);
  // Lines are written in number order, so one high-water mark says what is on disk.
  if (sequence <= partage.sequence_ecrite) return true;
  std::string lignes;
  std::uint64_t derniere = 0;
  std::optional<std::filesystem::path> chemin;
  {
    std::lock_guard verrou(partage.verrou);
    lignes = std::move(partage.etat.lignes_a_ecrire);
    partage.etat.lignes_a_ecrire.clear();
    derniere = partage.etat.derniere_a_ecrire;
    chemin = chemin_file_mutations(partage.etat, dossier);
  }
  // Without a base folder the server works from memory alone, as it always has.
  if (!chemin) {
    partage.sequence_ecrite = derniere;
    return true;
  }
  // Every line waiting is written at once: phones saving together share one sync.
  const bool ecrit = !lignes.empty() && plateforme::ajouter_au_fichier(*chemin, lignes, true).ok();
  if (ecrit) {
    partage.sequence_ecrite = derniere;
  } else if (!lignes.empty()) {
    std::lock_guard verrou(partage.verrou);
    partage.etat.lignes_a_ecrire.insert(0, lignes);
  }
  return sequence <= partage.sequence_ecrite;
}

bool compacter_file(WifiStatePartage& partage, const DossierLocal& dossier) {
  std::lock_guard fichier(partage.verrou_fichier);
  std::string texte;
  std::uint64_t derniere = 0;
  std::size_t en_attente = 0;
  std::optional<std::filesystem::path> chemin;
  {
    std::lock_guard verrou(partage.verrou);
    texte = texte_file(partage.etat);
    derniere = partage.etat.sequence_donnee;
    en_attente = partage.etat.lignes_a_ecrire.size();
    chemin = chemin_file_mutations(partage.etat, dossier);
  }
  if (!chemin || !plateforme::ecrire_fichier_remplacant(*chemin, texte, true).ok()) return false;
  // The lines waiting when the text was taken are in it; later ones are still to append.
  partage.sequence_ecrite = std::max(partage.sequence_ecrite, derniere);
  std::lock_guard verrou(partage.verrou);
  partage.etat.lignes_a_ecrire.erase(0, en_attente);
  return true;
}

FileLue lire_file(std::string_view texte, std::uint64_t confirmee) {
  FileLue lue;
  std::map<std::uint64_t, json> par_sequence;
  while (!texte.empty()) {
    const std::size_t fin = texte.find('\n');
    if (fin == std::string_view::npos) {
      lue.coupee = true;
      break;
    }
    const auto ligne = parser_json(texte.substr(0, fin));
    texte.remove_prefix(fin + 1);
    const std::uint64_t sequence = ligne && ligne->is_object() ? sequence_de(*ligne) : 0;
    if (sequence == 0 || texte_vu(*ligne, "op_uuid").empty()) {
      ++lue.illisibles;
      continue;
    }
    // A line may be there twice when a rewrite and an append met: the same change both times.
    if (sequence > confirmee) par_sequence.emplace(sequence, std::move(*ligne));
  }
  for (auto& [sequence, entree] : par_sequence) lue.entrees.push_back(std::move(entree));
  return lue;
}

}  // namespace kovali::equipe
