// What each screen of the frame shows. A screen plugs in by replacing its line here; its component
// reads and drives the frame through `useShell()` (contexte.ts).
import { lazy, type ComponentType } from 'react';
import { Accueil } from '../accueil/Accueil';
import { EcranConnexion } from '../comptes/EcranConnexion';
import { PremierDemarrage } from '../comptes/PremierDemarrage';
import { APropos } from '../apropos/APropos';
import { EcranJournal } from '../journal/EcranJournal';
import { EcranParametres } from '../parametres/EcranParametres';
import type { Ecran } from './ecrans';
import { EspaceModule } from '../espace/Espace';
import { EcranRejoindre } from '../rejoindre/EcranRejoindre';

// Screens most sessions never open load on first use, so that the first script stays small.
const EcranEquipe = lazy(() => import('../equipe/EcranEquipe').then((m) => ({ default: m.EcranEquipe })));
const EcranAide = lazy(() => import('../aide/EcranAide').then((m) => ({ default: m.EcranAide })));
const EcranFormation = lazy(() => import('../formation/EcranFormation').then((m) => ({ default: m.EcranFormation })));
const EcranMembres = lazy(() => import('../membres/EcranMembres').then((m) => ({ default: m.EcranMembres })));

export const COMPOSANTS_ECRANS: Readonly<Record<Ecran, ComponentType>> = {
  accueil: Accueil,
  module: EspaceModule,
  parametres: EcranParametres,
  equipe: EcranEquipe,
  journal: EcranJournal,
  membres: EcranMembres,
  formation: EcranFormation,
  aide: EcranAide,
  apropos: APropos,
};

/**
 * Screens shown instead of the frame at start-up. While one is null the frame opens directly for the
 * owner fallback account: the first-run, lock and join screens slot in here.
 */
export const ECRANS_ACCES: {
  readonly creation: ComponentType | null;
  readonly verrouillage: ComponentType | null;
  readonly rejoindre: ComponentType | null;
} = {
  creation: PremierDemarrage,
  verrouillage: EcranConnexion,
  rejoindre: EcranRejoindre,
};
