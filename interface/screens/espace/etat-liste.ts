// Each module's list state lives for the life of the page, so coming back to a module finds it as left.
import type { ModuleMetier } from '../../catalogue';
import { FILTRE_TOUS, type CritereListe } from './tri';

export interface EtatListe extends CritereListe {
  readonly defilement: number;
}

const etats = new Map<string, EtatListe>();

export function etatListeInitial(module: ModuleMetier): EtatListe {
  return {
    recherche: '',
    filtre: FILTRE_TOUS,
    triColonne: module.triDefaut.colonne,
    triSens: module.triDefaut.sens ?? 'desc',
    defilement: 0,
  };
}

export function lireEtatListe(module: ModuleMetier): EtatListe {
  return etats.get(module.id) ?? etatListeInitial(module);
}

export function memoriserEtatListe(module: ModuleMetier, changement: Partial<EtatListe>): EtatListe {
  const etat = { ...lireEtatListe(module), ...changement };
  etats.set(module.id, etat);
  return etat;
}

/** Forgets every saved list state, as a page reload does. */
export function oublierEtatsListe(): void {
  etats.clear();
}
