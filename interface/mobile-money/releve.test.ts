// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { devinerCorrespondance, lireCorrespondance, memoriserCorrespondance, paiementsDuReleve } from './releve';

beforeEach(() => localStorage.clear());

describe('a CSV statement', () => {
  const lignes = [
    ['Date', 'Transaction ID', 'Numéro', 'Nom', 'Montant (XAF)', 'Solde'],
    ['2026-12-14 09:15:00', 'TX001', '242061234567', 'AWA MBEMBA', '25 000', '150 000'],
    ['14/12/2026', 'TX002', '06 555 66 77', '', '1.500,00', '151 500'],
    ['', '', '', '', '', ''],
  ];

  it('guesses the columns from the header, reads each line with the mapping, and skips empty lines', () => {
    const c = devinerCorrespondance(lignes[0]!);
    expect(c).toEqual({ date: 0, reference: 1, telephone: 2, nom: 3, montant: 4 });
    expect(paiementsDuReleve(lignes, c, 'Airtel Money').map(({ texte: _t, ...p }) => p)).toEqual([
      { montant: 25000, telephone: '242061234567', reference: 'TX001', date: '14/12/2026', heure: '09:15', nom: 'AWA MBEMBA', operateur: 'Airtel Money' },
      { montant: 1500, telephone: '065556677', reference: 'TX002', date: '14/12/2026', heure: null, nom: null, operateur: 'Airtel Money' },
    ]);
  });

  it('remembers a mapping per operator', () => {
    const c = { montant: 2, telephone: 1, reference: 0, date: 3, nom: -1 };
    memoriserCorrespondance('Wave', c);
    expect([lireCorrespondance('Wave'), lireCorrespondance('Orange Money')]).toEqual([c, null]);
  });
});
