// How the values of a field compare in a sorted list, and the stored keys that let the store read a
// list's first screen in that order without reading the whole table.
import { nombreOuZero, texteDe } from './lecture';
import { estChampMontant } from './montants';
import type { Champ } from './types';

export const collationFr = new Intl.Collator('fr');

/** Plain comparison of texts (code units) or numbers. */
export const ordre = (a: string | number, b: string | number): number => (a < b ? -1 : a > b ? 1 : 0);

// A date JJ/MM/AAAA sorts as the text AAAA-MM-JJ; held as the number AAAAMMJJ, which orders the
// same way, it costs no string per record and compares as a number.
export type CleDate = number | string;

/** The two digits at i as a number, or -1. */
function deuxChiffres(t: string, i: number): number {
  const a = t.charCodeAt(i) - 48;
  const b = t.charCodeAt(i + 1) - 48;
  return a >= 0 && a <= 9 && b >= 0 && b <= 9 ? a * 10 + b : -1;
}

/** AAAAMMJJ for a JJ/MM/AAAA text, else the text itself. */
export function cleDate(valeur: unknown): CleDate {
  const brut = texteDe(valeur);
  const t = brut.length === 10 ? brut : brut.trim();
  if (t.length !== 10 || t.charCodeAt(2) !== 47 || t.charCodeAt(5) !== 47) return brut;
  const jour = deuxChiffres(t, 0);
  const mois = deuxChiffres(t, 3);
  const siecle = deuxChiffres(t, 6);
  const an = deuxChiffres(t, 8);
  if (jour < 0 || mois < 0 || siecle < 0 || an < 0) return brut;
  return ((siecle * 100 + an) * 100 + mois) * 100 + jour;
}

/** The AAAA-MM-JJ text of a date key: what a date is compared as against any other text. */
export const texteCleDate = (cle: CleDate): string => {
  if (typeof cle === 'string') return cle;
  const t = String(cle).padStart(8, '0');
  return `${t.slice(0, 4)}-${t.slice(4, 6)}-${t.slice(6)}`;
};

export function comparerDates(a: CleDate, b: CleDate): number {
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return ordre(texteCleDate(a), texteCleDate(b));
}

export type GenreTri = 'nombre' | 'date' | 'texte';

/** Amounts and whole numbers compare as numbers, dates as AAAA-MM-JJ, everything else in French collation. */
export function genreTri(champ: Pick<Champ, 'type' | 'cle'> | undefined): GenreTri {
  if (champ && (estChampMontant(champ) || champ.type === 'entier')) return 'nombre';
  if (champ?.type === 'date') return 'date';
  return 'texte';
}

// Index keys. A number or a date key orders exactly as the list does. French collation has no key
// the store can order by, so a text gets a coarse key: its letters without accents or case, digits,
// and the ASCII signs ranked as the collation ranks them. Whenever such keys differ, the collation
// orders the texts the same way; equal keys leave the order to the collation. A character outside
// that set ends the key and makes it unsure: the text belongs somewhere among those that begin
// with the key, which the reader accounts for.

const LONGUEUR_CLE_TEXTE = 24;
const LETTRE_OU_CHIFFRE = /^[0-9a-z]$/;

/** The ASCII signs in collation order, each as one character below the digits; only signs the collation places below digits and letters. */
const RANGS_SIGNES: ReadonlyMap<string, string> = (() => {
  const signes: string[] = [];
  for (let c = 0x20; c < 0x7f; c++) {
    const s = String.fromCharCode(c);
    if (LETTRE_OU_CHIFFRE.test(s.toLowerCase())) continue;
    if (collationFr.compare(`a${s}z`, 'a0') < 0 && collationFr.compare(`a${s}z`, 'ab') < 0) signes.push(s);
  }
  signes.sort((a, b) => collationFr.compare(a, b));
  const rangs = new Map<string, string>();
  signes.forEach((s, i) => {
    // Two signs the collation holds equal cannot be told apart by a key: both stay out.
    if (i > 0 && collationFr.compare(signes[i - 1]!, s) === 0) {
      rangs.delete(signes[i - 1]!);
      return;
    }
    rangs.set(s, String.fromCharCode(1 + i));
  });
  return rangs;
})();

export interface CleTexte {
  readonly cle: string;
  /** False when a character outside the known set ended the key. */
  readonly sure: boolean;
}

const ACCENTS = /[\u0300-\u036f]/g;

export function cleTexte(texte: string): CleTexte {
  const plie = texte.normalize('NFD').replace(ACCENTS, '').toLowerCase();
  let cle = '';
  for (const c of plie) {
    if (cle.length === LONGUEUR_CLE_TEXTE) break;
    if (LETTRE_OU_CHIFFRE.test(c)) cle += c;
    else {
      const rang = RANGS_SIGNES.get(c);
      if (rang === undefined) return { cle, sure: false };
      cle += rang;
    }
  }
  return { cle, sure: true };
}

/** After every key that begins with an unsure key's text, for lists read from the end. */
export const APRES_TOUT_TEXTE = '\uffff';

export interface CleIndex {
  readonly cle: string | number;
  readonly sure: boolean;
}

/**
 * The index key of a value for a list sorted in `sens`. An unsure text key stands at the front of
 * the keys it may belong among, in reading order, so that a reader meets it before any of them.
 */
export function cleIndexValeur(genre: GenreTri, valeur: unknown, sens: 'asc' | 'desc'): CleIndex {
  if (genre === 'nombre') return { cle: nombreOuZero(valeur), sure: true };
  if (genre === 'date') return { cle: texteCleDate(cleDate(valeur)), sure: true };
  const t = cleTexte(texteDe(valeur));
  if (t.sure) return t;
  return { cle: sens === 'desc' ? t.cle + APRES_TOUT_TEXTE : t.cle, sure: false };
}
