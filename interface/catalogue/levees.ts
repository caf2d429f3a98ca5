// When a payout is late: its planned date has passed and the pot was not handed over.
import { validerDate } from './dates';
import { texteDe } from './lecture';
import type { ValeursFiche } from './types';

/** The states of module3 that say the pot left the treasurer's hands. */
export const STATUTS_LEVEE_REMISE: readonly string[] = ['Remise & Décharge signée', 'Échangée (accord mutuel)'];

export const ALERTE_LEVEE_EN_RETARD = 'Levée en retard';

export type EtatLevee = 'remise' | 'en-retard' | 'a-venir' | 'sans-date';

/** `aujourdhui` is AAAA-MM-JJ; a payout due today is not late yet. */
export function etatLevee(fiche: ValeursFiche, aujourdhui: string): EtatLevee {
  if (STATUTS_LEVEE_REMISE.includes(texteDe(fiche.statut).trim())) return 'remise';
  const date = validerDate(fiche.date_levee);
  if (!date.valide) return 'sans-date';
  return date.iso < aujourdhui ? 'en-retard' : 'a-venir';
}

/** The warning a list row carries, if any: only payouts have one. */
export function alerteLigne(moduleId: string, fiche: ValeursFiche, aujourdhui: string): string | null {
  if (moduleId !== 'module3') return null;
  return etatLevee(fiche, aujourdhui) === 'en-retard' ? ALERTE_LEVEE_EN_RETARD : null;
}
