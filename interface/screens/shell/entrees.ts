// Navigation entries shared by the side bar and the drawers.
import { TABLE_ECRANS, type Ecran } from './ecrans';

export interface EntreeOutil {
  readonly ecran: Ecran;
  readonly icone: string;
  /** The screen's one name, the same in the side bar, the drawers and its title bar. */
  readonly libelle: string;
  readonly testid: string;
}

const outil = (ecran: Ecran, icone: string, testid: string): EntreeOutil => ({ ecran, icone, libelle: TABLE_ECRANS[ecran].titreDefaut, testid });

export const OUTILS: readonly EntreeOutil[] = [
  outil('parametres', 'parametres', 'drawer-parametres'),
  outil('equipe', 'wifi', 'nav-equipe'),
  outil('membres', 'portefeuille', 'nav-membres'),
  outil('journal', 'journal', 'nav-journal'),
  outil('formation', 'formation', 'nav-formation'),
  outil('aide', 'aide', 'nav-aide'),
  outil('apropos', 'apropos', 'nav-apropos'),
];
