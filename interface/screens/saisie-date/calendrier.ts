// The calendar panel's arithmetic: the years it offers, its ten-year jumps and its Monday-first grid.

export const ANNEE_CALENDRIER_MIN = 1920;
export const ANNEE_CALENDRIER_MAX = 2050;

export const MOIS = [
  'Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin',
  'Juillet', 'Août', 'Septembre', 'Octobre', 'Novembre', 'Décembre',
] as const;

export const JOURS_SEMAINE = ['Lu', 'Ma', 'Me', 'Je', 'Ve', 'Sa', 'Di'] as const;

export const bornerAnnee = (annee: number): number => Math.min(ANNEE_CALENDRIER_MAX, Math.max(ANNEE_CALENDRIER_MIN, annee));

/** Empty cells, then the days of the month; weeks start on Monday. */
export function grilleMois(annee: number, mois: number): (number | null)[] {
  const premier = new Date(annee, mois - 1, 1).getDay(); // 0 = Sunday
  const decalage = (premier + 6) % 7;
  const jours = new Date(annee, mois, 0).getDate();
  return [...Array<null>(decalage).fill(null), ...Array.from({ length: jours }, (_, i) => i + 1)];
}
