import { describe, expect, it } from 'vitest';
import { numeroInternational, telephoneAffiche, telephonesUniformes } from './telephone';

describe('numeroInternational', () => {
  it.each([
    // typed, calling code, international digits
    ['066123456', '+242', '242066123456'],
    ['06 612 34 56', '+242', '242066123456'],
    ['+242 06 612 34 56', '+242', '242066123456'],
    ['00242 06 612 34 56', '+242', '242066123456'],
    ['242066123456', '+242', '242066123456'],
    ['+33 6 12 34 56 78', '+242', '33612345678'],
    ['0812345678', '+243', '243812345678'],
    ['81 234 5678', '+243', '243812345678'],
    ['+243 81 234 5678', '+243', '243812345678'],
    ['677123456', '+237', '237677123456'],
    ['66 12 34 56', '+235', '23566123456'],
  ])('%s with %s gives %s', (numero, indicatif, attendu) => {
    expect(numeroInternational(numero, indicatif)).toBe(attendu);
  });

  it.each([
    ['', '+242'],
    ['pas de numéro', '+242'],
    ['0612', '+242'],
    ['+242 06', '+242'],
    ['+1234567890123456', '+242'],
  ])('%j with %s has no usable number', (numero, indicatif) => {
    expect(numeroInternational(numero, indicatif)).toBeNull();
  });
});

describe('telephoneAffiche', () => {
  it.each([
    ['066123456', '+242', '+242 06 612 34 56'],
    ['+242066123456', '+242', '+242 06 612 34 56'],
    ['00242 05 523 45 67', '+242', '+242 05 523 45 67'],
    ['0812345678', '+243', '+243 81 234 56 78'],
    ['66123456', '+235', '+235 66 12 34 56'],
    ['+33 6 12 34 56 78', '+242', '+33612345678'],
    ['  voir la présidente ', '+242', 'voir la présidente'],
  ])('%s with %s shows %s', (numero, indicatif, attendu) => {
    expect(telephoneAffiche(numero, indicatif)).toBe(attendu);
  });
});

describe('telephonesUniformes', () => {
  it('puts telephone fields in the directory form and leaves every other value alone', () => {
    const champs = [
      { cle: 'telephone', type: 'texte' },
      { cle: 'telephone_garant', type: 'texte' },
      { cle: 'nom_complet', type: 'texte' },
      { cle: 'quantite', type: 'entier' },
    ] as const;
    const valeurs = { telephone: '066123456', telephone_garant: 'inconnu', nom_complet: '066123456', quantite: 2, id: 'x' };
    expect(telephonesUniformes(champs, valeurs, '+242')).toEqual({ ...valeurs, telephone: '+242 06 612 34 56' });
  });
});
