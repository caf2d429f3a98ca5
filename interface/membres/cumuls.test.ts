import { describe, expect, it } from 'vitest';
import type { ValeursFiche } from '../catalogue';
import { cumulerCotisations, cumulerPart, memesCumuls, nomLePlusFrequent, partCotisation, type CumulCotisations } from './cumuls';

const cot = (id: string, nom_membre: string, montant_total: number, montant_verse: number, extra: ValeursFiche = {}): ValeursFiche => ({
  id,
  nom_membre,
  nom_groupe: 'Tontine du Marché',
  montant_total,
  montant_verse,
  reste_a_payer: montant_total - montant_verse,
  ...extra,
});

/** Applies one change record by record, as the store does on each write. */
function reporter(cumuls: Map<string, CumulCotisations>, avant: ValeursFiche | null, apres: ValeursFiche | null): void {
  for (const [fiche, sens] of [[avant, -1], [apres, 1]] as const) {
    const part = fiche ? partCotisation(fiche) : null;
    if (!part) continue;
    const suivant = cumulerPart(cumuls.get(part.cle), part, sens);
    if (suivant) cumuls.set(part.cle, suivant);
    else cumuls.delete(part.cle);
  }
}

describe('running contribution totals', () => {
  it('equal the totals recomputed from the records after any run of creations, changes and deletions', () => {
    // Each step: [record before, record after]; decimals, a name moved, a group emptied, examples and practice.
    const etapes: [ValeursFiche | null, ValeursFiche | null][] = [
      [null, cot('a', 'Awa Moukoko', 10.1, 0.2)],
      [null, cot('b', 'AWA  MOUKOKO (Stand 4)', 20.2, 0.1)],
      [null, cot('c', 'Blaise Nkouka', 5000, 5000, { nom_groupe: 'Tontine Bus' })],
      [null, cot('x', 'Awa Moukoko', 900000, 0, { est_exemple: true })],
      [null, cot('y', 'Awa Moukoko', 800000, 0, { est_formation: true })],
      [cot('a', 'Awa Moukoko', 10.1, 0.2), cot('a', 'Awa Moukoko', 10.1, 10.1)],
      // The contribution was typed under the wrong member: its figures move with it.
      [cot('c', 'Blaise Nkouka', 5000, 5000, { nom_groupe: 'Tontine Bus' }), cot('c', 'Awa Moukoko', 5000, 2500, { nom_groupe: 'Tontine Bus' })],
      [cot('b', 'AWA  MOUKOKO (Stand 4)', 20.2, 0.1), null],
      [null, cot('d', 'Clarisse Ibara', 0.3, 0.1, { nom_groupe: '' })],
    ];
    const courants = new Map<string, CumulCotisations>();
    const fiches = new Map<string, ValeursFiche>();
    for (const [avant, apres] of etapes) {
      reporter(courants, avant, apres);
      if (apres) fiches.set(String(apres.id), apres);
      else if (avant) fiches.delete(String(avant.id));
    }
    const recalcules = cumulerCotisations([...fiches.values()]);
    expect(memesCumuls(courants, recalcules)).toBe(true);
    expect([...courants.keys()].sort()).toEqual(['awa moukoko', 'clarisse ibara']);
    const awa = courants.get('awa moukoko')!;
    expect([awa.nombre, awa.du, awa.verse, awa.retard]).toEqual([2, 5010.1, 2510.1, 2500]);
    expect([...awa.groupes]).toEqual([
      ['Tontine du Marché', { nombre: 1, retard: 0 }],
      ['Tontine Bus', { nombre: 1, retard: 2500 }],
    ]);
    expect(courants.get('clarisse ibara')!.retard).toBe(0.2);
  });

  it("shows a member by the spelling most of their contributions carry, the first alphabetically between equals", () => {
    const cumuls = cumulerCotisations([cot('1', 'AWA MOUKOKO', 1, 1), cot('2', 'Awa Moukoko', 1, 1), cot('3', 'Awa Moukoko (Stand 4)', 1, 1), cot('4', 'Blaise', 1, 1), cot('5', 'BLAISE', 1, 1)]);
    expect([nomLePlusFrequent(cumuls.get('awa moukoko')!), nomLePlusFrequent(cumuls.get('blaise')!)]).toEqual(['Awa Moukoko', 'Blaise']);
  });

  it.each([
    ['an amount', [cot('1', 'Awa', 10, 5)], [cot('1', 'Awa', 10, 4)]],
    ["a group's arrears", [cot('1', 'Awa', 10, 5, { nom_groupe: 'A' }), cot('2', 'Awa', 10, 5, { nom_groupe: 'B' })], [cot('1', 'Awa', 10, 10, { nom_groupe: 'A' }), cot('2', 'Awa', 10, 0, { nom_groupe: 'B' })]],
    ['a spelling', [cot('1', 'Awa', 10, 5)], [cot('1', 'AWA', 10, 5)]],
    ['a member', [cot('1', 'Awa', 10, 5)], [cot('1', 'Awa', 10, 5), cot('2', 'Bintou', 1, 1)]],
  ])('tell two sets of totals apart when %s differs', (_cas, a, b) => {
    expect(memesCumuls(cumulerCotisations(a), cumulerCotisations(b))).toBe(false);
    expect(memesCumuls(cumulerCotisations(a), cumulerCotisations([...a].reverse()))).toBe(true);
  });
});
