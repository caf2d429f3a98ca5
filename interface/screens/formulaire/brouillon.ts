// A new record's values survive an abandoned entry: stored per module and mode in local storage.
import { stockageLocal } from '../../host/stockage';

export const cleBrouillon = (moduleId: string, formation: boolean): string =>
  `kovali-draft-${moduleId}-${formation ? 'form' : 'op'}`;

type Stockage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** The stored draft, or null when there is none or it cannot be read. */
export function lireBrouillon(moduleId: string, formation: boolean, s: Stockage | undefined = stockageLocal()): Record<string, unknown> | null {
  try {
    const texte = s?.getItem(cleBrouillon(moduleId, formation));
    if (!texte) return null;
    const valeur: unknown = JSON.parse(texte);
    return valeur !== null && typeof valeur === 'object' && !Array.isArray(valeur) ? (valeur as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export function ecrireBrouillon(
  moduleId: string,
  formation: boolean,
  valeurs: Readonly<Record<string, unknown>>,
  s: Stockage | undefined = stockageLocal(),
): void {
  try {
    s?.setItem(cleBrouillon(moduleId, formation), JSON.stringify(valeurs));
  } catch {
    // A full or refused storage loses only the draft, never the form itself.
  }
}

export function effacerBrouillon(moduleId: string, formation: boolean, s: Stockage | undefined = stockageLocal()): void {
  try {
    s?.removeItem(cleBrouillon(moduleId, formation));
  } catch {
    // Nothing to do: the draft simply stays.
  }
}

const estVide = (v: unknown): boolean => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');

/** The draft's non-empty values over the module's initial values; only the module's fields are taken. */
export function valeursNouvelleFiche(
  cles: readonly string[],
  initiales: Readonly<Record<string, unknown>>,
  brouillon: Readonly<Record<string, unknown>> | null,
): Record<string, unknown> {
  const valeurs: Record<string, unknown> = { ...initiales };
  if (brouillon) for (const cle of cles) if (!estVide(brouillon[cle])) valeurs[cle] = brouillon[cle];
  return valeurs;
}
