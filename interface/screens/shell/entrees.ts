// Navigation entries shared by the side bar and the drawers.
import type { Ecran } from './ecrans';

export interface EntreeOutil {
  readonly ecran: Ecran;
  readonly icone: string;
  readonly libelle: string;
  readonly libelleCourt: string;
  readonly testid: string;
}

export const OUTILS: readonly EntreeOutil[] = [
  { ecran: 'parametres', icone: 'parametres', libelle: 'Paramètres', libelleCourt: 'Paramètres', testid: 'drawer-parametres' },
  { ecran: 'equipe', icone: 'wifi', libelle: 'Équipe & Wi-Fi', libelleCourt: 'Équipe', testid: 'nav-equipe' },
  { ecran: 'membres', icone: 'portefeuille', libelle: 'Comptes des membres', libelleCourt: 'Comptes', testid: 'nav-membres' },
  { ecran: 'journal', icone: 'journal', libelle: 'Journal SHA-256', libelleCourt: 'Audit', testid: 'nav-journal' },
  { ecran: 'formation', icone: 'formation', libelle: 'Formation', libelleCourt: 'Formation', testid: 'nav-formation' },
  { ecran: 'aide', icone: 'aide', libelle: 'Aide interactive', libelleCourt: 'Aide', testid: 'nav-aide' },
  { ecran: 'apropos', icone: 'apropos', libelle: 'À propos', libelleCourt: 'À propos', testid: 'nav-apropos' },
];
