// Every module record carries cle_liste, the key of its place in the module's default list order:
// [practice flag, key of the default sort column, modifie_le]. The cle_liste index then gives a
// module's first screen without reading the whole table (see lirePremierEcran).
import { cleIndexValeur, genreTri, texteDe, trouverModuleParTable, type GenreTri, type ModuleMetier } from '../catalogue';
import { avecCleFormation, CLE_FORMATION } from './cleFormation';

export const CLE_LISTE = 'cle_liste';

/** Properties the store keeps for its indexes: not part of what a record says. */
export const CLES_INDEX: readonly string[] = [CLE_FORMATION, CLE_LISTE];

export type CleListe = [number, string | number, string];

export interface OrdreListe {
  readonly genre: GenreTri;
  readonly colonne: string | null;
  readonly sens: 'asc' | 'desc';
}

/** The module's default order: its default sort column, newest change first without one. */
export function ordreListe(module: Pick<ModuleMetier, 'triDefaut' | 'champs'>): OrdreListe {
  const colonne = module.triDefaut.colonne || null;
  if (colonne === null) return { genre: 'texte', colonne: null, sens: 'desc' };
  return { genre: genreTri(module.champs.find((c) => c.cle === colonne)), colonne, sens: module.triDefaut.sens ?? 'desc' };
}

export const modeListe = (formation: boolean): number => (formation ? 1 : 0);

export interface PlaceListe {
  readonly cle: CleListe;
  readonly sure: boolean;
}

export function placeListe(ordre: OrdreListe, fiche: Readonly<Record<string, unknown>>): PlaceListe {
  const m = texteDe(fiche.modifie_le);
  const mode = modeListe(fiche.est_formation === true);
  if (ordre.colonne === null) return { cle: [mode, '', m], sure: true };
  const { cle, sure } = cleIndexValeur(ordre.genre, fiche[ordre.colonne], ordre.sens);
  return { cle: [mode, cle, m], sure };
}

const memeCle = (a: unknown, b: CleListe): boolean =>
  Array.isArray(a) && a.length === 3 && a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

/**
 * The record with its index keys up to date (the same object when nothing changes). Records of
 * tables outside the catalogue only get the practice key.
 */
export function avecClesIndex<T extends Record<string, unknown>>(table: string, fiche: T): T {
  const avecFormation = avecCleFormation(fiche);
  const module = trouverModuleParTable(table);
  if (!module) return avecFormation;
  const { cle } = placeListe(ordreListe(module), avecFormation);
  if (memeCle(avecFormation[CLE_LISTE], cle)) return avecFormation;
  return { ...avecFormation, [CLE_LISTE]: cle };
}

/** The record as it leaves the device (backups, packages, snapshots): without the index keys. */
export function sansClesIndex<T extends Record<string, unknown>>(fiche: T): T {
  if (!CLES_INDEX.some((c) => c in fiche)) return fiche;
  const copie: Record<string, unknown> = { ...fiche };
  for (const c of CLES_INDEX) delete copie[c];
  return copie as T;
}
