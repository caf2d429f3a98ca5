#pragma once
// Every file the host writes for the user goes through here, so that a power cut at any instant
// leaves either the old content or the new one, never a mix and never nothing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/descripteur_fichier.hpp"
#include "platform/resultat.hpp"

namespace kovali::plateforme {

// The system calls the durable writes are made of, one per step, so that tests can watch their
// order and make any one of them fail.
class CoucheFichiers {
 public:
  virtual ~CoucheFichiers() = default;
  virtual bool existe(const std::filesystem::path& chemin) = 0;
  // One level; the parent exists.
  virtual Resultat<void> creer_dossier(const std::filesystem::path& dossier) = 0;
  // Created exclusively (`ajout`: opened for appending, created when missing).
  virtual Resultat<DescripteurFichier> ouvrir(const std::filesystem::path& chemin, bool ajout, bool prive) = 0;
  virtual Resultat<void> ecrire(DescripteurFichier& fichier, std::string_view octets) = 0;
  // The file's data on the disk (on Windows, its buffers flushed).
  virtual Resultat<void> synchroniser(DescripteurFichier& fichier) = 0;
  virtual Resultat<void> fermer(DescripteurFichier& fichier) = 0;
  // Back to `taille` bytes: an append that failed half-way leaves no partial line behind.
  virtual void tronquer(DescripteurFichier& fichier, std::uint64_t taille) = 0;
  virtual std::uint64_t taille(DescripteurFichier& fichier) = 0;
  // Replaces `cible` in one step (Windows: with write-through).
  virtual Resultat<void> renommer(const std::filesystem::path& source, const std::filesystem::path& cible) = 0;
  // The folder's entries on the disk: a name just created or renamed survives a power cut.
  // Nothing to do on Windows, where the write-through replace already holds it.
  virtual Resultat<void> synchroniser_dossier(const std::filesystem::path& dossier) = 0;
  virtual void supprimer(const std::filesystem::path& chemin) = 0;
};

// The real file system.
CoucheFichiers& couche_systeme();

// Writes `octets` to `cible`, creating it or replacing it entirely: a copy in the same folder,
// synced, renamed over the name, then the folder synced. Missing folders are created (see
// creer_dossiers_durables). A failure names the step that failed and why; the copy never stays behind.
// `prive`: readable by its owner only (files holding session tokens).
Resultat<void> ecrire_fichier_remplacant(const std::filesystem::path& cible, std::string_view octets, bool prive = false,
                                       CoucheFichiers& couche = couche_systeme());

// The same, and the file it replaces stays as `precedent` (over the one there before): a last
// good copy for when the new one cannot be read. The old name moves to `precedent` only once the
// new content is synced beside it, and one folder sync covers both renames, so this costs one
// rename more than ecrire_fichier_remplacant. A cut between the two renames leaves `precedent`
// and no `cible`: the reader then starts from `precedent`.
Resultat<void> ecrire_fichier_remplacant_en_gardant(const std::filesystem::path& cible, const std::filesystem::path& precedent,
                                                 std::string_view octets, bool prive = false,
                                                 CoucheFichiers& couche = couche_systeme());

// Appends `octets` and syncs the file; a file this call creates has its folder synced too. A
// failed append is cut back off, so the file ends where it ended before.
Resultat<void> ajouter_au_fichier(const std::filesystem::path& cible, std::string_view octets, bool prive = false,
                                CoucheFichiers& couche = couche_systeme());

// Creates the missing folders of `dossier`, from the outermost, syncing each one's parent so
// that the new name survives a power cut.
Resultat<void> creer_dossiers_durables(const std::filesystem::path& dossier, CoucheFichiers& couche = couche_systeme());

// Moves a file the program could not read out of the way, under "<name>.illisible-<date>" in
// the same folder (never over another file), and returns that new path. Nothing is copied or
// overwritten: the bytes stay as they were, for whoever wants to look at them.
Resultat<std::filesystem::path> mettre_de_cote(const std::filesystem::path& chemin, std::int64_t maintenant_ms,
                                               CoucheFichiers& couche = couche_systeme());

}  // namespace kovali::plateforme
