import { describe, expect, it } from 'vitest';
import { CATALOGUE } from './catalogue';
import { estChampMontant, formaterMontant, formaterNombreSaisie, lireNombreSaisi } from './montants';

describe('formaterMontant', () => {
  it.each([
    [25000, undefined, '25 000 FCFA'],
    [-1234567, undefined, '-1 234 567 FCFA'],
    [999, undefined, '999 FCFA'],
    [1000, undefined, '1 000 FCFA'],
    [0, undefined, '0 FCFA'],
    [2.5, undefined, '3 FCFA'],
    [-2.5, undefined, '-2 FCFA'],
    [-0.4, undefined, '0 FCFA'],
    [1234.49, undefined, '1 234 FCFA'],
    ['25000', undefined, '25 000 FCFA'],
    ['non numérique', undefined, '0 FCFA'],
    [undefined, undefined, '0 FCFA'],
    [null, undefined, '0 FCFA'],
    [Number.NaN, undefined, '0 FCFA'],
    [25000, 'CDF', '25 000 CDF'],
    [1e21, undefined, '1 000 000 000 000 000 000 000 FCFA'],
  ])('%j in %s → %j', (valeur, devise, attendu) => {
    expect(formaterMontant(valeur, devise)).toBe(attendu);
  });
});

describe('formaterNombreSaisie', () => {
  it.each([
    [25000, false, '25 000'],
    [25000, true, '25000'],
    [-1234567.9, false, '-1 234 567'],
    ['1234.9', false, '1 234'],
    ['12\u00a0500', false, '12 500'],
    ['1\u202f000,75', false, '1 000'],
    ['abc', false, 'abc'],
    ['', false, ''],
    ['', true, ''],
    [undefined, false, ''],
    [null, true, ''],
    [0, false, '0'],
  ])('%j (focused %s) shows %j', (valeur, focalise, attendu) => {
    expect(formaterNombreSaisie(valeur, 'montant', focalise)).toBe(attendu);
  });
});

describe('lireNombreSaisi', () => {
  it.each([
    ['25 000', false, 25000],
    ['25\u00a0000', false, 25000],
    ['1\u202f000', false, 1000],
    ['12,5', false, 125],
    ['12.5', false, 125],
    ['12,5', true, 12.5],
    ['1,5,2', true, 1.52],
    ['-250', false, -250],
    ['0', false, 0],
    ['25 000 FCFA', false, 25000],
    ['-', false, ''],
    ['.', true, ''],
    ['-.', true, ''],
    ['5-3', false, ''],
    ['1.2.3', true, ''],
    ['', false, ''],
    ['abc', false, ''],
    [null, false, ''],
  ])('%j (decimal %s) stores %j', (texte, decimal, attendu) => {
    expect(lireNombreSaisi(texte, decimal)).toBe(attendu);
  });
});

describe('amount fields', () => {
  it('are the "montant" fields and the computed totals and remainders of the catalogue', () => {
    const montants = CATALOGUE.flatMap((m) => m.champs.filter(estChampMontant).map((c) => `${m.id}.${c.cle}`));
    expect(montants).toEqual([
      'module1.prix_unitaire', 'module1.montant_total', 'module1.montant_verse', 'module1.reste_a_payer',
      'module2.prix_unitaire', 'module2.montant_total', 'module2.frais_secours',
      'module3.prix_unitaire', 'module3.montant_total', 'module3.montant_verse', 'module3.reste_a_payer',
      'module5.montant',
    ]);
  });

  it.each([
    ['cout_revient', 'calcule', true],
    ['recette_jour', 'calcule', true],
    ['nb_jours', 'calcule', false],
    ['montant_lettres', 'texte', false],
  ] as const)('%s of type %s is an amount: %s', (cle, type, attendu) => {
    expect(estChampMontant({ cle, type })).toBe(attendu);
  });
});
