// Each module's list state (search, filter, sort, scroll) is kept for the signed-in session, so that
// coming back to a module finds it as left; a lock or another sign-in starts afresh.
import type { ModuleMetier } from '../../catalogue';
import { FILTRE_TOUS, type CritereListe } from './tri';

export interface EtatListe extends CritereListe {
  readonly defilement: number;
}

export interface EtatsListe {
  lire(module: ModuleMetier): EtatListe;
  memoriser(module: ModuleMetier, changement: Partial<EtatListe>): EtatListe;
}

export function etatListeInitial(module: ModuleMetier): EtatListe {
  return {
    recherche: '',
    filtre: FILTRE_TOUS,
    triColonne: module.triDefaut.colonne,
    triSens: module.triDefaut.sens ?? 'desc',
    defilement: 0,
  };
}

const CLE_MEMOIRE = 'etats-liste';

/** The list states held in a session's memory (the shell's), read through `memoire` at each use. */
export function etatsListeDe(memoire: () => Map<string, unknown>): EtatsListe {
  const etats = (): Map<string, EtatListe> => {
    const m = memoire();
    let etats = m.get(CLE_MEMOIRE) as Map<string, EtatListe> | undefined;
    if (!etats) {
      etats = new Map();
      m.set(CLE_MEMOIRE, etats);
    }
    return etats;
  };
  const lire = (module: ModuleMetier) => etats().get(module.id) ?? etatListeInitial(module);
  return {
    lire,
    memoriser(module, changement) {
      const etat = { ...lire(module), ...changement };
      etats().set(module.id, etat);
      return etat;
    },
  };
}
