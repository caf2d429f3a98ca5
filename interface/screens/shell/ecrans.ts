// The screens the frame can show, with the bars each one gets.
export type Ecran = 'accueil' | 'module' | 'parametres' | 'equipe' | 'journal' | 'membres' | 'formation' | 'aide' | 'apropos';

export interface DefinitionEcran {
  readonly ecran: Ecran;
  /** The screen's one name: its title, and its entry in every menu. */
  readonly titreDefaut: string;
  readonly afficherBarreContextuelle: boolean;
  readonly afficherBarreInferieure: boolean;
  readonly afficherBoutonAccueil: boolean;
}

function ecran(
  ecran: Ecran,
  titreDefaut: string,
  afficherBarreContextuelle: boolean,
  afficherBarreInferieure: boolean,
  afficherBoutonAccueil: boolean,
): DefinitionEcran {
  return { ecran, titreDefaut, afficherBarreContextuelle, afficherBarreInferieure, afficherBoutonAccueil };
}

export const TABLE_ECRANS: Readonly<Record<Ecran, DefinitionEcran>> = {
  accueil: ecran('accueil', 'Tableau de bord', false, true, false),
  module: ecran('module', 'Module métier', false, true, true),
  parametres: ecran('parametres', 'Paramètres', true, false, true),
  equipe: ecran('equipe', 'Équipe & Wi-Fi', true, false, true),
  journal: ecran('journal', "Journal d'audit", true, false, true),
  membres: ecran('membres', 'Comptes des membres', true, false, true),
  formation: ecran('formation', 'Formation', true, false, true),
  aide: ecran('aide', 'Aide', true, false, true),
  apropos: ecran('apropos', 'À propos', true, false, true),
};
