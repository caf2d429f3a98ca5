// The organisation profile, the country table and the form display settings.
export { CLE_PARAMETRE_STRUCTURE, choisirPays, fusionnerStructure, structureParDefaut } from './structure';
export type { Structure } from './structure';
export { TABLE_PAYS, CODE_PAYS_DEFAUT, libellePays, mentionsPays, rechercherPays } from './pays';
export type { Pays } from './pays';
export {
  ESPACEMENT_MAX,
  ESPACEMENT_MIN,
  HAUTEUR_MAX,
  HAUTEUR_MIN,
  affichageParDefaut,
  appliquerAffichageFormulaire,
  bornerAffichage,
  cleAffichage,
  lireAffichageFormulaire,
} from './affichageFormulaire';
export type { AffichageFormulaire, EnvironnementAffichage } from './affichageFormulaire';
export { MESSAGE_STRUCTURE_ENREGISTREE, stockerStructure } from './enregistrement';
