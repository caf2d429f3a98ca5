// The window's session on the owner's device: who is signed in, and why it is locked.
import { estActif, type Compte } from './compte';
import { stockageSession } from '../host/stockage';

export const CLE_SESSION = 'kovali-session-uid';

export const LIMITE_INACTIVITE_MS = 900_000;
export const LIMITE_INACTIVITE_COLLABORATEUR_MS = 300_000;
export const PERIODE_VERIFICATION_INACTIVITE_MS = 15_000;

export const RAISONS_VERROUILLAGE = {
  demarrage: 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.',
  manuel: 'Session verrouillée manuellement.',
  inactivite: "Verrouillage automatique après 15 minutes d'inactivité.",
  arrierePlan: 'Verrouillage automatique après 15 minutes en arrière-plan.',
  parDefaut: 'Session verrouillée — Déverrouillage local par PIN',
} as const;

/** Failing storage never prevents the running window from unlocking or locking. */
export function memoriserSession(idCompte: string, stockage = stockageSession()): void {
  try {
    stockage?.setItem(CLE_SESSION, idCompte);
  } catch {
    // Only the survival across a reload is lost.
  }
}

export function oublierSession(stockage = stockageSession()): void {
  try {
    stockage?.removeItem(CLE_SESSION);
  } catch {
    // Nothing to do: the marker may outlive the lock, but its account still needs to be active.
  }
}

export function lireSession(stockage = stockageSession()): string | null {
  try {
    return stockage?.getItem(CLE_SESSION) ?? null;
  } catch {
    return null;
  }
}

export type DecisionDemarrage =
  | { etat: 'premier-demarrage' }
  | { etat: 'ouvert'; compte: Compte }
  | { etat: 'verrouille'; raison: string };

/** What the owner's device shows once the accounts are read. */
export function decisionDemarrage(comptes: readonly Compte[], idSession: string | null): DecisionDemarrage {
  if (comptes.length === 0) return { etat: 'premier-demarrage' };
  const compte = idSession ? comptes.find((c) => c.id === idSession) : undefined;
  if (compte && estActif(compte)) return { etat: 'ouvert', compte };
  return { etat: 'verrouille', raison: RAISONS_VERROUILLAGE.demarrage };
}

/** The lock screen's subtitle: the reason, or the default one when none is set. */
export function raisonAffichee(raison: string): string {
  return raison.trim() === '' ? RAISONS_VERROUILLAGE.parDefaut : raison;
}
