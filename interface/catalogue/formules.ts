// The money rules behind computed fields and dashboard indicators.
import { nombreOuZero, texteDe } from './lecture';
import type { ValeursFiche } from './types';

/** max(0, quantite × prix_unitaire): a negative price read from a file never makes a negative total. */
export function produitBorne(v: ValeursFiche): number {
  return Math.max(0, nombreOuZero(v.quantite) * nombreOuZero(v.prix_unitaire));
}

/** max(0, product − montant_verse): an overpayment shows 0, not a credit. */
export function resteBorne(v: ValeursFiche): number {
  return Math.max(0, produitBorne(v) - nombreOuZero(v.montant_verse));
}

export const sommeDe =
  (cle: string) =>
  (fiches: readonly ValeursFiche[]): number =>
    fiches.reduce((total, f) => total + nombreOuZero(f[cle]), 0);

export const compteOu =
  (cle: string, valeurs: readonly string[]) =>
  (fiches: readonly ValeursFiche[]): number =>
    fiches.filter((f) => valeurs.includes(texteDe(f[cle]))).length;

export const compte = (fiches: readonly ValeursFiche[]): number => fiches.length;

const MOTS_ENTREE_CAISSE = ['cotisation', 'amende', 'remboursement'];

/** Cash direction of an emergency-fund movement: contributions, fines and repayments come in, the rest goes out. */
export function estEntreeCaisse(v: ValeursFiche): boolean {
  const type = texteDe(v.type_operation).toLowerCase();
  return MOTS_ENTREE_CAISSE.some((mot) => type.includes(mot));
}

export const entreesCaisse = (fiches: readonly ValeursFiche[]): number =>
  sommeDe('montant')(fiches.filter(estEntreeCaisse));

export const sortiesCaisse = (fiches: readonly ValeursFiche[]): number =>
  sommeDe('montant')(fiches.filter((f) => !estEntreeCaisse(f)));

export const soldeCaisse = (fiches: readonly ValeursFiche[]): number => entreesCaisse(fiches) - sortiesCaisse(fiches);
