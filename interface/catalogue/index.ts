// Public face of the business catalogue and the field model.
export type {
  Champ,
  DocumentModule,
  IdModule,
  Indicateur,
  ModuleMetier,
  SensTri,
  TriDefaut,
  TypeChamp,
  ValeursFiche,
} from './types';
export {
  CATALOGUE,
  TABLES_MODULES,
  appliquerCalculs,
  champStatut,
  estTableModule,
  trouverModule,
  trouverModuleParTable,
  valeursInitiales,
} from './catalogue';
export { NOMS_GROUPES, MODES_PAIEMENT } from './modules/listes';
export {
  compte,
  compteOu,
  entreesCaisse,
  estEntreeCaisse,
  produitBorne,
  resteBorne,
  soldeCaisse,
  sommeDe,
  sortiesCaisse,
} from './formules';
export { referenceAutomatique } from './references';
export { ALERTE_LEVEE_EN_RETARD, STATUTS_LEVEE_REMISE, alerteLigne, etatLevee } from './levees';
export type { EtatLevee } from './levees';
export { chiffresDe, nombreOuZero, texteDe } from './lecture';
export { cleDate, cleIndexValeur, cleTexte, collationFr, comparerDates, genreTri, ordre, texteCleDate } from './ordre';
export type { CleDate, CleIndex, GenreTri } from './ordre';
export {
  ANNEE_MAX,
  ANNEE_MIN,
  MESSAGE_ANNEE,
  MESSAGE_DATE_OBLIGATOIRE,
  MESSAGE_FORMAT_DATE,
  MESSAGE_JOUR,
  MESSAGE_MOIS,
  aujourdhuiIso,
  dateDuJour,
  dateIsoVersFr,
  estBissextile,
  formaterDateFr,
  joursDansMois,
  joursDeLaSemaine,
  masquerDate,
  messageDateInexistante,
  segmentDate,
  validerDate,
  validerDateEnSaisie,
} from './dates';
export type { ResultatDate, ResultatDateEnSaisie } from './dates';
export {
  DEVISE_DEFAUT,
  estChampMontant,
  formaterMontant,
  formaterNombreSaisie,
  lireNombreSaisi,
} from './montants';
export {
  EXEMPLE_TELEPHONE,
  MARQUE_OBLIGATOIRE,
  estCleTelephone,
  OPTION_VIDE,
  largeurEm,
  libelleChamp,
  libelleCourtColonne,
  libelleDeBase,
} from './libelles';
export type { ChampLibelle, LibelleChamp } from './libelles';
export { couleurStatut } from './statuts';
export { coherenceStatut } from './coherence';
export { prochaineSeance, rythmeDuGroupe } from './seances';
export type { Rythme } from './seances';
export type { CoherenceStatut } from './coherence';
export type { CouleurStatut } from './statuts';
export { messageChampNegatif, messageChampObligatoire, verifierChamp, verifierFiche } from './verification';
export type { ResultatVerification } from './verification';
