// Public face of encrypted backups and sync packages.
export { MESSAGES_SAUVEGARDE, MESSAGES_PAQUET } from './messages';
export {
  chiffrerSauvegarde,
  dechiffrerSauvegarde,
  texteSauvegarde,
  longueurPhrase,
  LONGUEUR_MIN_PHRASE,
  ITERATIONS_MIN,
  ITERATIONS_MAX,
} from './chiffrement';
export type { ContenuSauvegarde, SauvegardeChiffree } from './chiffrement';
export {
  construireContenuSauvegarde,
  exporterSauvegarde,
  ouvrirSauvegarde,
  appliquerRestauration,
  restaurerSauvegarde,
  apercuRestauration,
} from './sauvegarde';
export type { ApercuRestauration, EtapeSauvegarde, LigneApercu, ResultatExportSauvegarde } from './sauvegarde';
export { fusionnerLignes, memeContenu, versionDe, construirePaquetSync, exporterPaquetSync, importerPaquetSync } from './paquet';
export type { PaquetSync, ConflitPaquet, ResultatFusion, BilanImport } from './paquet';
export { rappelSauvegarde, lireDerniereSauvegarde, instantLisible, CLE_DERNIERE_SAUVEGARDE, DELAI_RAPPEL_SAUVEGARDE_MS } from './rappel';
export type { RappelSauvegarde } from './rappel';
export { TYPE_JSON, nomFichierSauvegarde, nomFichierPaquet } from './services';
export type { ServicesFichier, ResultatEnregistrement } from './services';
