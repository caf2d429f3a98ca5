import { describe, expect, it } from 'vitest';
import { trouverModule } from '../catalogue';
import type { ModuleMetier } from '../catalogue';
import { normaliserReglages } from './preferences';
import { colonnesDocument, construireFicheVierge, preparerDocument } from './preparation';
import type { StructureDocument } from './types';

const m1 = trouverModule('module1') as ModuleMetier;
const structure: StructureDocument = { nomOrganisme: 'Tontine Espoir', devise: 'FCFA' };
const ctx = { structure, dateDocument: '13/12/2026' };

// A small module that shows the column rules: a textarea early, no amount in the list columns.
const mini: ModuleMetier = {
  ...m1,
  id: 'module4',
  champs: [
    { cle: 'code', libelle: 'Code', type: 'texte' },
    { cle: 'notes', libelle: 'Notes', type: 'textarea' },
    { cle: 'nom', libelle: 'Nom', type: 'texte' },
    { cle: 'quote', libelle: 'Quote-part', type: 'montant' },
    { cle: 'total_calc', libelle: 'Total', type: 'calcule', calcule: (v) => Number(v.quote ?? 0) * 2 },
  ],
  colonnes: ['code', 'nom'],
};

const cotisation = (id: string, recu: unknown, prix: unknown, qte: unknown, verse: unknown) => ({
  id,
  numero_recu: recu,
  nom_membre: 'Maman <Hortense> & "Fils"',
  prix_unitaire: prix,
  quantite: qte,
  montant_verse: verse,
});

describe('colonnesDocument', () => {
  it.each([
    ['module1 portrait: the list columns', m1, 'portrait', ['numero_recu', 'date_seance', 'nom_membre', 'nom_groupe', 'montant_total', 'reste_a_payer']],
    ['module1 landscape: filled to 9 in catalogue order', m1, 'landscape', ['numero_recu', 'date_seance', 'nom_membre', 'nom_groupe', 'montant_total', 'reste_a_payer', 'date_echeance', 'numero_tour', 'quantite']],
    ['landscape skips textareas and columns already present', mini, 'landscape', ['code', 'nom', 'quote', 'total_calc']],
    ['portrait adds nothing', mini, 'portrait', ['code', 'nom']],
    ['portrait cuts at 6', { ...mini, colonnes: ['a', 'b', 'c', 'd', 'e', 'f', 'g'] }, 'portrait', ['a', 'b', 'c', 'd', 'e', 'f']],
  ] as const)('%s', (_nom, module, orientation, attendu) => {
    expect(colonnesDocument(module, orientation)).toEqual(attendu);
  });
});

describe('preparerDocument — list statement', () => {
  it('two records with amount columns: totals row with TOTAL (2) and the sums', () => {
    const doc = preparerDocument(m1, [cotisation('aaaaaaaa-1', 'R1', 25000, 2, 40000), cotisation('bbbbbbbb-2', 'R2', '12500.5', 1, 'abc')], 'État — Cotisations', 'portrait', 'liste', ctx);
    expect(doc.entetes).toEqual(['N° reçu cotisation', 'Date séance', 'Membre cotisant', 'Groupe tontine', 'Total dû', 'Reste / Retard']);
    expect(doc.lignes[0]).toEqual(['R1', '', 'Maman <Hortense> & "Fils"', '', '50 000 FCFA', '10 000 FCFA']);
    expect(doc.lignes[1][4]).toBe('12 501 FCFA');
    expect(doc.ligneTotaux).toEqual(['TOTAL (2)', '', '', '', '62 501 FCFA', '22 501 FCFA']);
    expect(doc.reference).toBeUndefined();
    expect(doc).toMatchObject({ titre: 'État — Cotisations', dateDocument: '13/12/2026', orientation: 'portrait', signable: true, densiteTableau: 'normal' });
    expect(doc.alignements).toEqual(['center', 'center', 'left', 'left', 'right', 'right']);
  });

  it('one record: a reference and no totals row; absent first value gives the first 8 characters of the id', () => {
    const un = preparerDocument(m1, [cotisation('aaaaaaaa-1', 'R1', 1, 1, 1)], 't', 'landscape', 'liste', ctx);
    expect(un.reference).toBe('R1');
    expect(un.ligneTotaux).toBeUndefined();
    const sansValeur = preparerDocument(m1, [cotisation('0123456789abcdef', undefined, 1, 1, 1)], 't', 'portrait', 'liste', ctx);
    expect(sansValeur.reference).toBe('01234567');
    const vide = preparerDocument(m1, [cotisation('0123456789abcdef', '', 1, 1, 1)], 't', 'portrait', 'liste', ctx);
    expect(vide.reference).toBeUndefined();
  });

  it('no totals row when no document column is an amount, whatever the length', () => {
    const fiches = Array.from({ length: 5 }, (_, i) => ({ id: `id${i}`, code: `C${i}`, nom: `N${i}`, quote: 100 }));
    expect(preparerDocument(mini, fiches, 't', 'portrait', 'liste', ctx).ligneTotaux).toBeUndefined();
    expect(preparerDocument(mini, fiches, 't', 'landscape', 'liste', ctx).ligneTotaux).toEqual(['TOTAL (5)', '', '500 FCFA', '1 000 FCFA']);
  });

  it('uses the profile currency and the table settings for headings, cells and density', () => {
    const reglages = normaliserReglages({
      densiteGlobale: 'compact',
      colonnes: { nom: { h: 'center' } },
      cellules: { 'id1::nom': { h: 'right', v: 'top' }, '__header__::code': { h: 'right', pad: 'confort' } },
    });
    const fiches = [{ id: 'id0', code: 'A', nom: 'x', quote: -2.5 }, { id: 'id1', code: 'B', nom: 'y', quote: 2.5 }];
    const doc = preparerDocument(mini, fiches, 't', 'landscape', 'fiche', { ...ctx, structure: { ...structure, devise: 'CDF' }, reglages });
    expect(doc.lignes.map((l) => l[2])).toEqual(['-2 CDF', '3 CDF']);
    expect(doc.alignementsEntetes?.map((a) => a.h)).toEqual(['right', 'center', 'right', 'right']);
    expect(doc.alignementsEntetes?.[0]).toEqual({ h: 'right', v: 'middle', pad: 'confort' });
    expect(doc.alignements).toEqual(['right', 'center', 'right', 'right']);
    expect(doc.alignementsCellules?.[0][1]).toEqual({ h: 'center', v: 'middle', pad: 'compact' });
    expect(doc.alignementsCellules?.[1][1]).toEqual({ h: 'right', v: 'top', pad: 'compact' });
    expect(doc.alignementsCellules?.[1][0]).toEqual({ h: 'center', v: 'middle', pad: 'compact' });
    expect(doc.densiteTableau).toBe('compact');
  });
});

describe('preparerDocument — single-record sheet', () => {
  const fiche = { id: 'feedc0de-9999', numero_recu: '  ', nom_membre: '  Awa  ', prix_unitaire: 25000, quantite: 2, montant_verse: 50000 };

  it('portrait: one row per field in catalogue order, "—" for empty values, amounts formatted', () => {
    const doc = preparerDocument(m1, [fiche], 'Cotisation', 'portrait', 'fiche', ctx);
    expect(doc.entetes).toEqual(['Rubrique', 'Information enregistrée']);
    expect(doc.largeursColonnes).toEqual(['34%', '66%']);
    expect(doc.lignes).toHaveLength(m1.champs.length);
    expect(doc.lignes[0]).toEqual(['N° reçu cotisation', '—']);
    expect(doc.lignes[3]).toEqual(['Membre cotisant', 'Awa']);
    expect(doc.lignes[8]).toEqual(['Total dû', '50 000 FCFA']);
    expect(doc.lignes[10]).toEqual(['Reste / Retard', '0 FCFA']);
    expect(doc.ligneTotaux).toBeUndefined();
    expect(doc.alignementsCellules).toBeUndefined();
    expect(doc.densiteTableau).toBeUndefined();
    // The first list column holds only spaces: no reference line.
    expect(doc.reference).toBeUndefined();
  });

  it('landscape pairs row i with row i + n; an odd count leaves the right half of the last row empty', () => {
    const impair: ModuleMetier = { ...mini, champs: mini.champs.slice(0, 5) };
    const doc = preparerDocument(impair, [{ id: 'abcdefghij', nom: 'Awa', quote: 1000 }], 'x', 'landscape', 'fiche', ctx);
    expect(doc.entetes).toEqual(['Rubrique', 'Information', 'Rubrique', 'Information']);
    expect(doc.largeursColonnes).toEqual(['19%', '31%', '19%', '31%']);
    expect(doc.lignes).toEqual([
      ['Code', '—', 'Quote-part', '1 000 FCFA'],
      ['Notes', '—', 'Total', '2 000 FCFA'],
      ['Nom', 'Awa', '', ''],
    ]);
    expect(doc.reference).toBe('abcdefgh');
  });

  it('"fiche" with several records becomes a list statement', () => {
    const doc = preparerDocument(m1, [fiche, { ...fiche, id: 'x2' }], 't', 'portrait', 'fiche', ctx);
    expect(doc.entetes[0]).toBe('N° reçu cotisation');
    expect(doc.ligneTotaux?.[0]).toBe('TOTAL (2)');
  });
});

describe('construireFicheVierge', () => {
  it.each([
    ['portrait', 12, 5],
    ['landscape', 10, 8],
  ] as const)('%s: %i rows, at most %i non-computed fields', (orientation, lignes, champs) => {
    const doc = construireFicheVierge(m1, structure, orientation, '01/02/2026');
    expect(doc.entetes).toHaveLength(champs + 3);
    expect(doc.entetes[0]).toBe('Repère');
    expect(doc.entetes.slice(-2)).toEqual(['Reporté', 'Réf. app']);
    expect(doc.entetes).not.toContain('Total dû');
    expect(doc.lignes).toHaveLength(lignes);
    expect(doc.lignes[lignes - 1]).toEqual([String(lignes), ...Array(champs).fill(''), '[ ]', '']);
    expect(doc).toMatchObject({ titre: `Fiche de saisie vierge — ${m1.nom}`, signable: false, densiteTableau: 'normal', orientation });
    expect(doc.reference).toBeUndefined();
    expect(doc.largeursColonnes).toBeUndefined();
    expect(new Set(doc.alignements)).toEqual(new Set(['left']));
  });

  it('landscape on module1 skips the computed fields', () => {
    expect(construireFicheVierge(m1, structure, 'landscape').entetes.slice(1, -2)).toEqual([
      'N° reçu cotisation', 'Date séance', 'Prochaine séance', 'Membre cotisant', 'Groupe tontine', 'Tour / Semaine', 'Nb parts', 'Mise par part',
    ]);
  });
});
