// Navigation history: what the back action returns to.
import type { IdModule } from '../../catalogue';
import type { Ecran } from './ecrans';

export const TAILLE_MAX_HISTORIQUE = 40;

export interface EntreeHistorique {
  readonly ecran: Ecran;
  /** Only for module screens. */
  readonly moduleId?: IdModule;
}

export function entreeDe(ecran: Ecran, moduleId: IdModule): EntreeHistorique {
  return ecran === 'module' ? { ecran, moduleId } : { ecran };
}

function memeEntree(a: EntreeHistorique, b: EntreeHistorique): boolean {
  return a.ecran === b.ecran && a.moduleId === b.moduleId;
}

/** Pushes the entry being left, unless the navigation stays on it. */
export function empiler(
  historique: readonly EntreeHistorique[],
  quittee: EntreeHistorique,
  destination: EntreeHistorique,
): readonly EntreeHistorique[] {
  if (memeEntree(quittee, destination)) return historique;
  return [...historique, quittee].slice(-TAILLE_MAX_HISTORIQUE);
}

export type ResultatDepiler =
  | { readonly bouger: false }
  | { readonly bouger: true; readonly destination: EntreeHistorique; readonly historique: readonly EntreeHistorique[] };

/** The entry the back action returns to; an empty history leads home, and home goes nowhere. */
export function depiler(historique: readonly EntreeHistorique[], courant: EntreeHistorique): ResultatDepiler {
  const derniere = historique[historique.length - 1];
  if (derniere) return { bouger: true, destination: derniere, historique: historique.slice(0, -1) };
  if (courant.ecran === 'accueil') return { bouger: false };
  return { bouger: true, destination: { ecran: 'accueil' }, historique: [] };
}
