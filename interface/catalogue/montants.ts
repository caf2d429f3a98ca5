// Amounts and number inputs: whole units, spaces between thousands, the currency after a space.
import { nombreOuZero, texteDe } from './lecture';
import type { Champ } from './types';

export const DEVISE_DEFAUT = 'FCFA';

const grouperMilliers = (chiffres: string): string => chiffres.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');

/** Decimal digits of a non-negative whole number, without exponent notation even for huge values. */
const chiffresEntier = (n: number): string => BigInt(n).toString();

/** 25000 → "25 000 FCFA"; halves round up (2.5 → 3, -2.5 → -2); unreadable values show as 0. */
export function formaterMontant(valeur: unknown, devise: string = DEVISE_DEFAUT): string {
  const arrondi = Math.round(nombreOuZero(valeur));
  const signe = arrondi < 0 ? '-' : '';
  return `${signe}${grouperMilliers(chiffresEntier(Math.abs(arrondi)))} ${devise}`;
}

const ESPACES = /\s/g;

/** The text of an "entier" or "montant" input: raw while focused, grouped by thousands otherwise. */
export function formaterNombreSaisie(valeur: unknown, _type: string, focalise: boolean): string {
  const texte = texteDe(valeur);
  if (texte.trim() === '') return '';
  if (focalise) return texte;
  const n = Number(texte.replace(ESPACES, '').replace(',', '.'));
  if (!Number.isFinite(n)) return texte;
  const entier = Math.trunc(Math.abs(n));
  return `${n < 0 ? '-' : ''}${grouperMilliers(chiffresEntier(entier))}`;
}

/**
 * The value stored from a number input: a finite number, or the empty text. A decimal separator is
 * dropped unless a decimal reading is asked for, so 12,5 typed into an amount stores 125.
 */
export function lireNombreSaisi(texte: unknown, decimal = false): number | '' {
  const nettoye = texteDe(texte).replace(ESPACES, '').replace(',', '.');
  const garde = nettoye.replace(decimal ? /[^0-9.-]/g : /[^0-9-]/g, '');
  if (garde === '' || garde === '-' || garde === '.' || garde === '-.') return '';
  const n = Number(garde);
  return Number.isFinite(n) ? n : '';
}

const CLES_CALCUL_MONTANT = ['total', 'reste', 'valeur', 'montant', 'cout', 'recette'];

/** Amount fields are shown with the currency, sort numerically and are summed in totals rows. */
export function estChampMontant(champ: Pick<Champ, 'cle' | 'type'>): boolean {
  if (champ.type === 'montant') return true;
  return champ.type === 'calcule' && CLES_CALCUL_MONTANT.some((mot) => champ.cle.includes(mot));
}
