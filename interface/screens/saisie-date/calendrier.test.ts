import { describe, expect, it } from 'vitest';
import { bornerAnnee, grilleMois } from './calendrier';

describe('calendar panel', () => {
  it.each([
    [2045 + 10, 2050],
    [1925 - 10, 1920],
    [2000, 2000],
  ])('year %i is shown as %i', (demande, montre) => {
    expect(bornerAnnee(demande)).toBe(montre);
  });

  it.each([
    [2026, 11, 6, 30], // 1 November 2026 is a Sunday: six empty cells
    [2026, 6, 0, 30], // 1 June 2026 is a Monday
    [2028, 2, 1, 29], // leap February
    [2027, 2, 0, 28],
  ])('%i-%i starts after %i empty cells and has %i days', (annee, mois, vides, jours) => {
    const grille = grilleMois(annee, mois);
    expect(grille.filter((c) => c === null)).toHaveLength(vides);
    expect(grille.slice(vides)).toEqual(Array.from({ length: jours }, (_, i) => i + 1));
  });
});
