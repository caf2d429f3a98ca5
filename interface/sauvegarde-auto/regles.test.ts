import { describe, expect, it } from 'vitest';
import { etatAffiche, quandLisible, sauvegardeDue, type EtatCalendrier, type Occasion } from './calendrier';
import { nomSauvegardeAuto, sauvegardesARetirer } from './retention';

const nom = (horodatage: string) => `Sauvegarde automatique KOVALI ${horodatage}.kovali-scellee.json`;
/** One file a day at 08:00, from `fin` back over `jours` days (local dates, as the names carry them). */
function quotidiens(fin: Date, jours: number): string[] {
  const noms: string[] = [];
  for (let i = 0; i < jours; i++) noms.push(nomSauvegardeAuto(new Date(fin.getFullYear(), fin.getMonth(), fin.getDate() - i, 8).getTime()));
  return noms;
}

describe('retention of automatic backups in one folder', () => {
  it('names a file by its local time, as the rule reads it back', () => {
    expect(nomSauvegardeAuto(new Date(2026, 11, 14, 8, 15, 42).getTime())).toBe(nom('2026-12-14 08h15m42s'));
  });

  it('keeps the newest of each of 7 days, 4 weeks and 12 months over a year and a half of daily files', () => {
    const noms = quotidiens(new Date(2026, 11, 14), 540);
    const retires = new Set(sauvegardesARetirer(noms, noms[0]!));
    const gardes = noms.filter((n) => !retires.has(n)).map((n) => n.slice('Sauvegarde automatique KOVALI '.length, 'Sauvegarde automatique KOVALI '.length + 10));
    expect(gardes).toEqual([
      // 7 days: Monday 14 December back to Tuesday 8 December
      '2026-12-14', '2026-12-13', '2026-12-12', '2026-12-11', '2026-12-10', '2026-12-09', '2026-12-08',
      // weeks run Monday to Sunday: the 14th's and the 13th's are kept already, then two Sundays
      '2026-12-06',
      // months: the 14th for December, then the last day of each month back to January
      '2026-11-30',
      '2026-11-29',
      '2026-10-31', '2026-09-30', '2026-08-31', '2026-07-31', '2026-06-30', '2026-05-31', '2026-04-30', '2026-03-31', '2026-02-28', '2026-01-31',
    ]);
  });

  it.each([
    ['several in one day: the newest of the day stays', [nom('2026-12-14 18h00m00s'), nom('2026-12-14 08h00m00s'), nom('2026-12-13 08h00m00s')], nom('2026-12-14 18h00m00s'), [nom('2026-12-14 08h00m00s')]],
    ['fewer files than the rule keeps: none removed', [nom('2026-12-14 08h00m00s'), nom('2026-11-01 08h00m00s')], nom('2026-12-14 08h00m00s'), []],
    ['the new file is not listed (its write failed): none removed', [nom('2026-12-14 08h00m00s'), nom('2026-12-14 07h00m00s')], nom('2026-12-14 09h00m00s'), []],
    ['other files in the folder are never touched', ['notes.txt', nom('2026-12-14 18h00m00s'), nom('2026-12-14 08h00m00s'), 'Sauvegarde KOVALI 2026-12-14 07h00m00s.kovali.json'], nom('2026-12-14 18h00m00s'), [nom('2026-12-14 08h00m00s')]],
    ['a clock set back: the file just written stays whatever its date', [nom('2027-01-20 08h00m00s'), nom('2027-01-20 07h00m00s'), nom('2026-12-14 08h00m00s')], nom('2026-12-14 08h00m00s'), [nom('2027-01-20 07h00m00s')]],
  ] as const)('%s', (_cas, noms, nouveau, retires) => {
    expect(sauvegardesARetirer(noms, nouveau)).toEqual(retires);
  });
});

describe('when an automatic backup is due', () => {
  const HEURE = 3_600_000;
  const base: EtatCalendrier = { configuree: true, derniereReussieMs: 0, modifieeDepuis: true, maintenantMs: 25 * HEURE };
  it.each<[string, Occasion, Partial<EtatCalendrier>, boolean]>([
    ['not set up: never', 'configuration', { configuree: false }, false],
    ['not set up: not after a restore either', 'restauration', { configuree: false }, false],
    ['the set-up itself', 'configuration', { modifieeDepuis: false }, true],
    ['start, changed, last 25 h ago', 'demarrage', {}, true],
    ['start, changed, last exactly 24 h ago', 'demarrage', { maintenantMs: 24 * HEURE }, true],
    ['start, changed, last 23 h ago', 'demarrage', { maintenantMs: 23 * HEURE }, false],
    ['start, unchanged, last a week ago', 'demarrage', { modifieeDepuis: false, maintenantMs: 7 * 24 * HEURE }, false],
    ['start, none ever succeeded', 'demarrage', { derniereReussieMs: null, modifieeDepuis: false }, true],
    ['closing, changed a minute after the last', 'fermeture', { maintenantMs: 60_000 }, true],
    ['closing, unchanged', 'fermeture', { modifieeDepuis: false }, false],
    ['after a restore, unchanged', 'restauration', { modifieeDepuis: false, maintenantMs: 1 }, true],
    ['after a package import, unchanged', 'import_paquet', { modifieeDepuis: false, maintenantMs: 1 }, true],
  ])('%s', (_cas, occasion, etat, due) => {
    expect(sauvegardeDue(occasion, { ...base, ...etat })).toBe(due);
  });
});

describe('what the owner is told', () => {
  const maintenant = new Date(2026, 11, 14, 17, 0).getTime();
  it.each([
    ['today', new Date(2026, 11, 14, 8, 15), "aujourd'hui à 08:15"],
    ['yesterday late', new Date(2026, 11, 13, 23, 59), 'hier à 23:59'],
    ['earlier', new Date(2026, 11, 2, 8, 5), 'le 02/12/2026 à 08:05'],
  ])('%s', (_cas, quand, texte) => {
    expect(quandLisible(quand.getTime(), maintenant)).toBe(texte);
  });

  it('names the folders, and warns after a week without a success', () => {
    const dossiers = ['Documents', 'clé USB'];
    expect(etatAffiche(true, { ms: new Date(2026, 11, 14, 8, 15).getTime(), dossiers }, maintenant)).toEqual({
      avertissement: false,
      texte: "Dernière sauvegarde automatique : aujourd'hui à 08:15 — Documents, clé USB",
    });
    expect(etatAffiche(true, { ms: new Date(2026, 11, 7, 8, 15).getTime(), dossiers }, maintenant)?.avertissement).toBe(true);
    expect(etatAffiche(true, null, maintenant)?.avertissement).toBe(true);
    expect(etatAffiche(false, null, maintenant)).toBeNull();
  });
});
