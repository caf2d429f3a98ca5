import { describe, expect, it } from 'vitest';
import {
  CATALOGUE,
  appliquerCalculs,
  couleurStatut,
  dateIsoVersFr,
  formaterMontant,
  formaterNombreSaisie,
  libelleChamp,
  libelleCourtColonne,
  lireNombreSaisi,
  masquerDate,
  segmentDate,
  validerDate,
  validerDateEnSaisie,
  verifierFiche,
} from './index';

// What a damaged backup, an odd CSV cell or a peer's payload can put where a value is expected.
const illisibles: [string, unknown][] = [
  ['undefined', undefined],
  ['null', null],
  ['NaN', Number.NaN],
  ['Infinity', Number.POSITIVE_INFINITY],
  ['an object', { a: 1 }],
  ['an array', [1, 2]],
  ['a symbol', Symbol('x')],
  ['a bigint', 10n],
  ['an object without prototype', Object.create(null)],
  ['an object whose toString throws', { toString: () => { throw new Error('x'); } }],
  ['a boolean', true],
];

describe('values that cannot be read never throw', () => {
  it.each(illisibles)('%s', (_nom, valeur) => {
    expect(formaterMontant(valeur)).toBe('0 FCFA');
    expect(lireNombreSaisi(valeur)).toSatisfy((v) => v === '' || typeof v === 'number');
    expect(typeof formaterNombreSaisie(valeur, 'montant', false)).toBe('string');
    expect(typeof formaterNombreSaisie(valeur, 'entier', true)).toBe('string');
    expect(validerDate(valeur).valide).toBe(false);
    expect(typeof validerDateEnSaisie(valeur, true).valide).toBe('boolean');
    expect(typeof masquerDate(valeur)).toBe('string');
    expect(typeof dateIsoVersFr(valeur)).toBe('string');
    expect(() => couleurStatut(valeur)).not.toThrow();
    expect(segmentDate(valeur as number)).toEqual(valeur === Number.POSITIVE_INFINITY ? { debut: 6, fin: 10 } : { debut: 0, fin: 2 });
    expect(libelleChamp({ cle: 'x', libelle: valeur as string, type: 'montant' }).label).toBe('X (FCFA)');
    expect(libelleCourtColonne({ cle: 'x', libelle: valeur as string })).toBe('x');
    for (const module of CATALOGUE) {
      const fiche = Object.fromEntries(module.champs.map((c) => [c.cle, valeur]));
      const calculee = appliquerCalculs(module, fiche);
      for (const champ of module.champs.filter((c) => c.type === 'calcule')) expect(calculee[champ.cle]).toBe(0);
      for (const indicateur of module.indicateurs) expect(Number.isFinite(indicateur.formule([calculee, fiche]))).toBe(true);
      expect(typeof verifierFiche(module, fiche).ok).toBe('boolean');
    }
  });
});
