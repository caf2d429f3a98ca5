// Unlocking the owner's device with an account's PIN: the checks run in a fixed order.
import { estActif, MOTIF_PIN, type Compte } from './compte';
import { deriverHachage } from './derivation';

export const MESSAGES_DEVERROUILLAGE = {
  identifiantVide: 'Sélectionnez ou saisissez votre identifiant.',
  pinInvalide: 'Saisissez votre code PIN personnel à 6 chiffres.',
  introuvable: 'Identifiant introuvable sur cet appareil.',
  revoque: 'Ce compte a été révoqué par le Propriétaire.',
  pinIncorrect: 'Code PIN incorrect. Veuillez réessayer.',
} as const;

export type ResultatDeverrouillage =
  | { ok: true; compte: Compte }
  | { ok: false; message: string; viderPin: boolean };

/** Compares every character so that the time taken does not tell how much matched. */
export function egaliteConstante(a: string, b: string): boolean {
  let difference = a.length ^ b.length;
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i++) difference |= (a.charCodeAt(i) || 0) ^ (b.charCodeAt(i) || 0);
  return difference === 0;
}

export interface OptionsDeverrouillage {
  deriver?: (texte: string, selHex: string) => Promise<string>;
  /** Called once the cheap checks passed, right before the slow derivation. */
  avantDerivation?: () => void;
}

export async function verifierDeverrouillage(
  comptes: readonly Compte[],
  saisieCompte: string,
  pin: string,
  { deriver = deriverHachage, avantDerivation }: OptionsDeverrouillage = {},
): Promise<ResultatDeverrouillage> {
  const identifiant = saisieCompte.trim().toLowerCase();
  if (identifiant === '') return { ok: false, message: MESSAGES_DEVERROUILLAGE.identifiantVide, viderPin: false };
  if (!MOTIF_PIN.test(pin)) return { ok: false, message: MESSAGES_DEVERROUILLAGE.pinInvalide, viderPin: false };
  const compte = comptes.find((c) => c.identifiant.toLowerCase() === identifiant);
  if (!compte) return { ok: false, message: MESSAGES_DEVERROUILLAGE.introuvable, viderPin: false };
  if (!estActif(compte)) return { ok: false, message: MESSAGES_DEVERROUILLAGE.revoque, viderPin: false };
  avantDerivation?.();
  const derive = await deriver(pin, compte.sel_hex);
  if (!egaliteConstante(derive, compte.pin_hash_hex)) {
    return { ok: false, message: MESSAGES_DEVERROUILLAGE.pinIncorrect, viderPin: true };
  }
  return { ok: true, compte };
}

export function comptesActifs(comptes: readonly Compte[]): Compte[] {
  return comptes.filter(estActif);
}

/** The first active account's identifier, else the first account's, else nothing. */
export function identifiantInitial(comptes: readonly Compte[]): string {
  return (comptes.find(estActif) ?? comptes[0])?.identifiant ?? '';
}

/** The status line under the PIN dots. */
export function etatSaisiePin(pin: string, occupe: boolean): string {
  if (occupe) return 'Vérification sécurisée…';
  if (pin.length === 0) return 'Saisissez vos 6 chiffres';
  if (pin.length < 6) return `${pin.length} / 6 chiffres saisis`;
  return 'PIN complet — prêt à déverrouiller';
}
