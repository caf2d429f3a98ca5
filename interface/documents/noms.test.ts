import { describe, expect, it } from 'vitest';
import { trouverModule } from '../catalogue';
import { nomFichierPaquet, nomFichierSauvegarde } from '../store/sauvegarde';
import { horodatageFichier, nomFichierFiche, nomFichierListe } from './noms';
import { preparerDocument } from './preparation';

const m = (id: string) => trouverModule(id)!;
// Local time, whatever the machine's zone.
const LE_14_A_8H15 = new Date(2026, 11, 14, 8, 15, 42).getTime();

describe('file names a person reads', () => {
  it.each([
    ['a receipt', 'module1', { numero_recu: 'REC-2026-1234', nom_membre: 'Awa Mbemba', date_seance: '14/12/2026' }, 'Reçu REC-2026-1234 — Awa Mbemba.pdf'],
    ['an example record', 'module1', { numero_recu: 'MZB-COT-001', nom_membre: 'Maman Hortense', est_exemple: true }, 'EXEMPLE Reçu MZB-COT-001 — Maman Hortense.pdf'],
    ['a member', 'module4', { code_membre: 'MBR-001', nom_complet: 'Awa Mbemba' }, 'Fiche membre MBR-001 — Awa Mbemba.pdf'],
    ['an emergency fund operation (a select before the label)', 'module5', { numero_piece: 'SEC-7', type_operation: 'Entrée', libelle_operation: 'Don' }, 'Opération secours SEC-7 — Don.pdf'],
    ['separators and line breaks in a value', 'module1', { numero_recu: 'A/B', nom_membre: ' Awa\n"Mama"  Mbemba ' }, 'Reçu A B — Awa Mama Mbemba.pdf'],
    ['no reference nor name', 'module1', {}, 'Reçu.pdf'],
  ])('%s', (_cas, module, fiche, attendu) => {
    expect(nomFichierFiche(m(module), fiche)).toBe(attendu);
  });

  it('lists, backups and packages carry the local date and time, to the minute', () => {
    expect(horodatageFichier(LE_14_A_8H15)).toBe('2026-12-14 08h15m42s');
    expect(nomFichierListe('État — Encaissements', LE_14_A_8H15)).toBe('État — Encaissements 2026-12-14 08h15m42s.pdf');
    expect(nomFichierSauvegarde(LE_14_A_8H15)).toBe('Sauvegarde KOVALI 2026-12-14 08h15m42s.kovali.json');
    expect(nomFichierPaquet(LE_14_A_8H15)).toBe('Paquet de synchronisation KOVALI 2026-12-14 08h15m42s.json');
  });
});

describe('an example on paper', () => {
  const ctx = { structure: { nomOrganisme: 'Tontine', afficherLogo: false }, dateDocument: '14/12/2026' };
  it.each([
    ['one example record', 'fiche', [{ id: 'a', est_exemple: true }], 'EXEMPLE — Reçu'],
    ['one real record', 'fiche', [{ id: 'a' }], 'Reçu'],
    ['a list holding two examples', 'liste', [{ id: 'a', est_exemple: true }, { id: 'b' }, { id: 'c', est_exemple: true }], 'Reçu (2 fiches EXEMPLE)'],
    ['a list without examples', 'liste', [{ id: 'a' }], 'Reçu'],
  ] as const)('%s', (_cas, type, fiches, titre) => {
    expect(preparerDocument(m('module1'), fiches, 'Reçu', 'portrait', type, ctx).titre).toBe(titre);
  });
});
