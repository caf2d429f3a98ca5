import { describe, expect, it } from 'vitest';
import { datesDesTours } from './calendrier';
import { beneficiairesActifs } from './planning';

describe('payout dates step by the group rhythm', () => {
  it.each([
    ['weekly across a year end', '24/12/2026', 'hebdomadaire', 3, ['24/12/2026', '31/12/2026', '07/01/2027']],
    ['fortnightly across February of a leap year', '20/02/2028', 'bimensuel', 3, ['20/02/2028', '06/03/2028', '21/03/2028']],
    ['daily across 28 February of a leap year', '28/02/2028', 'journalier', 3, ['28/02/2028', '29/02/2028', '01/03/2028']],
    ['daily across 28 February of a common year', '28/02/2027', 'journalier', 2, ['28/02/2027', '01/03/2027']],
    ['monthly from the 31st: last day of short months, back to the 31st', '31/01/2027', 'mensuel', 5, ['31/01/2027', '28/02/2027', '31/03/2027', '30/04/2027', '31/05/2027']],
    ['monthly from the 31st in a leap year', '31/01/2028', 'mensuel', 2, ['31/01/2028', '29/02/2028']],
    ['monthly from 29/02: 29 again where it exists', '29/02/2028', 'mensuel', 13, ['29/02/2028', '29/03/2028', '29/04/2028', '29/05/2028', '29/06/2028', '29/07/2028', '29/08/2028', '29/09/2028', '29/10/2028', '29/11/2028', '29/12/2028', '29/01/2029', '28/02/2029']],
    ['monthly across a year end', '15/11/2026', 'mensuel', 3, ['15/11/2026', '15/12/2026', '15/01/2027']],
    ['year 2100 is not a leap year', '28/02/2100', 'journalier', 2, ['28/02/2100', '01/03/2100']],
  ] as const)('%s', (_nom, premiere, rythme, n, attendu) => {
    expect(datesDesTours(premiere, rythme, n)).toEqual(attendu);
  });
});

describe('who is prefilled for a draw', () => {
  it('keeps every member still in the cycle, twice for a double share', () => {
    expect(
      beneficiairesActifs([
        { nom_complet: 'Awa Mbemba', role_membre: 'Membre cotisant (1 part)', statut: 'Actif — À jour' },
        { nom_complet: ' Bintou Samba ', role_membre: 'Membre double part (2 parts)', statut: 'Sous surveillance retard' },
        { nom_complet: 'Céline Loemba', role_membre: 'Trésorière / Caissière', statut: 'Déjà servi (doit finir cycle)' },
        { nom_complet: 'Delphine Nganga', role_membre: 'Membre cotisant (1 part)', statut: 'Sorti fin de cycle' },
        { nom_complet: '', statut: 'Actif — À jour' },
      ]),
    ).toEqual(['Awa Mbemba', 'Bintou Samba', 'Bintou Samba', 'Céline Loemba']);
  });
});
