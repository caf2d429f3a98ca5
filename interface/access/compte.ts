// The account row of the `comptes` table. Salts and derived values are never shown.
import { chiffresDe } from '../catalogue';
import type { Role } from './droits';

export interface Compte {
  id: string;
  identifiant: string;
  nom_affiche: string;
  nom_complet: string;
  /** Read as text: rows may come back from the team server with any value. */
  role: Role | string;
  sel_hex: string;
  pin_hash_hex: string;
  mot_de_passe_hash_hex?: string;
  actif: boolean;
  premier_acces?: boolean;
  telephone_whatsapp?: string;
  cree_le: string;
}

export const ROLE_PROPRIETAIRE = 'proprietaire';

/** Sign-in compares identifiers without regard to letter case. */
export function memeIdentifiant(a: string, b: string): boolean {
  return a.trim().toLowerCase() === b.trim().toLowerCase();
}

/** Only the boolean true counts as active: a row from elsewhere may carry anything. */
export function estActif(compte: Pick<Compte, 'actif'>): boolean {
  return compte.actif === true;
}

/** A PIN is exactly six decimal digits. */
export const MOTIF_PIN = /^[0-9]{6}$/;

/** What a PIN or invitation code field keeps as the user types: digits only, at most six. */
export function filtrerSixChiffres(saisie: string): string {
  return chiffresDe(saisie).slice(0, 6);
}
