// Payout dates of a rotation: the first date, then one step of the group's rhythm per turn. Unlike the
// next session of a contribution, a turn is counted from the first date (no drift at month ends) and a
// fortnight of payouts is 15 days.
import { joursDansMois } from '../catalogue/dates';
import type { Rythme } from '../catalogue/seances';

const PAS_JOURS: Record<Exclude<Rythme, 'mensuel'>, number> = { hebdomadaire: 7, bimensuel: 15, journalier: 1 };

interface JourCivil {
  readonly annee: number;
  readonly mois: number;
  readonly jour: number;
}

const deux = (n: number): string => String(n).padStart(2, '0');
const enTexte = (d: JourCivil): string => `${deux(d.jour)}/${deux(d.mois)}/${String(d.annee).padStart(4, '0')}`;

/**
 * The date of turn `rang` (0 for the first). Monthly turns keep the first date's day, or take the
 * last day of a shorter month, without drifting: 31/01 → 28/02 → 31/03. Day steps use UTC so that
 * no clock change adds or loses a day.
 */
export function dateDuTour(premiere: JourCivil, rythme: Rythme, rang: number): string {
  if (rythme === 'mensuel') {
    const mois0 = premiere.mois - 1 + rang;
    const annee = premiere.annee + Math.floor(mois0 / 12);
    const mois = (mois0 % 12) + 1;
    return enTexte({ annee, mois, jour: Math.min(premiere.jour, joursDansMois(annee, mois)) });
  }
  const d = new Date(Date.UTC(premiere.annee, premiere.mois - 1, premiere.jour + rang * PAS_JOURS[rythme]));
  return enTexte({ annee: d.getUTCFullYear(), mois: d.getUTCMonth() + 1, jour: d.getUTCDate() });
}

/** Reads a valid JJ/MM/AAAA (already checked by the date rules). */
export function jourCivil(texte: string): JourCivil {
  const [jour, mois, annee] = texte.split('/').map(Number);
  return { annee: annee ?? 0, mois: mois ?? 0, jour: jour ?? 0 };
}

export function datesDesTours(premiere: string, rythme: Rythme, nombre: number): string[] {
  const debut = jourCivil(premiere);
  return Array.from({ length: nombre }, (_v, rang) => dateDuTour(debut, rythme, rang));
}
