// Public face of the local store: the database, the record write path, tombstones and the audit journal.
export type { ResultatStore } from './resultat';
export { descriptionErreur } from './resultat';

export {
  NOM_BASE,
  VERSION_BASE,
  TABLE_COMPTES,
  TABLE_PARAMETRES,
  TABLE_JOURNAL,
  TABLE_META,
  TABLE_FORMATION,
  TABLE_CUMULS,
  ouvrirBase,
  fermerBase,
  dansTransaction,
  enLecture,
} from './base';
export type { Base, LigneCleValeur, ProgressionMiseANiveau, TransactionEcriture, TransactionLecture } from './base';

export { nouvelUuid, instantIso } from './identifiants';
export { empreinteSha256 } from './empreinte';
export { UTILISATEUR_PAR_DEFAUT, definirUtilisateurCourant, utilisateurCourant } from './utilisateur';

export {
  ACTIONS_JOURNAL,
  HASH_INITIAL,
  texteChaine,
  comparerOrdreJournal,
  ajouterEntreeJournal,
  journaliser,
  verifierEntrees,
  verifierChaineJournal,
  verifierJournalEtTete,
  lireJournal,
  lireDernieresEntreesJournal,
  messageActionInconnue,
} from './journal';
export type { ActionJournal, EntreeJournal, ResultatVerificationJournal, VerificationDatee } from './journal';

export {
  DUREE_OPERATIONS_RECUES_MS,
  enregistrerFiche,
  enregistrerFicheRecue,
  oublierOperationsRecues,
  supprimerFiches,
  supprimerFichesGardees,
  restaurerFiches,
  messageTableInconnue,
  MESSAGE_FICHE_INVALIDE,
} from './fiches';
export { enregistrerLot } from './lot';
export type { DemandeLot, LotEnregistre } from './lot';
export type { BilanRestaurationFiches, EnveloppeFiche, Fiche, FicheEntrante, SuppressionGardee } from './fiches';

export {
  CLE_TOMBSTONES,
  MAX_TOMBSTONES,
  lireTombstones,
  fusionnerTombstones,
  appliquerTombstones,
  fusionnerListes as fusionnerListesTombstones,
} from './tombstones';
export type { Tombstone } from './tombstones';

export { genererExemples, effacerExemples, idExemple } from './exemples';
export { restaurerTables, MESSAGE_SAUVEGARDE_INVALIDE } from './restauration';
export type { BilanRestauration } from './restauration';

export { CLE_STRUCTURE, CLE_INVITATIONS_EQUIPE, lireParametre, ecrireParametre, lireMeta, ecrireMeta } from './parametres';
export { TABLE_COTISATIONS, ecrituresCumuls, invaliderCumuls, lireCumuls, reconstruireCumuls, tablesCumuls } from './cumuls';
export type { ChangementFiche } from './cumuls';
export { lireFiches, lireFichesNommees, lirePremierEcran, compterFichesParTable, compterFichesParGenre } from './lecture';
export type { ComptesTable, DemandePremierEcran, PremierEcran } from './lecture';
export { CLE_FORMATION } from './cleFormation';
export { CLE_LISTE, CLES_INDEX, avecClesIndex, sansClesIndex } from './cleListe';

export { demanderStockagePersistant, lireStockagePersistant, MESSAGES_PERSISTANCE } from './persistance';
export type { EtatPersistance } from './persistance';
