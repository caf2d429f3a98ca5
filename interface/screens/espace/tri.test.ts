import { describe, expect, it } from 'vitest';
import { trouverModule, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import { basculerTri, fichesListees, filtrerAvecIndex, FILTRE_TOUS, IndexRecherche, normaliserTexte, ordreDeChargement, TextesRecherche, type CritereListe } from './tri';

const mod = (id: string): ModuleMetier => trouverModule(id)!;
let n = 0;
const fiche = (valeurs: Record<string, unknown>): Fiche =>
  ({
    id: `id-${++n}`,
    op_uuid: 'op',
    version_enregistrement: 1,
    cree_le: '2026-11-28T09:00:00.000Z',
    modifie_le: '2026-11-28T09:00:00.000Z',
    est_exemple: false,
    est_formation: false,
    ...valeurs,
  }) as Fiche;
const critere = (c: Partial<CritereListe>): CritereListe => ({
  recherche: '',
  filtre: FILTRE_TOUS,
  triColonne: null,
  triSens: 'asc',
  ...c,
});

describe('sorting by field type', () => {
  it.each([
    // module, column, values in load order, expected ascending order
    ['module1', 'date_seance', ['05/12/2026', '28/11/2026', '01/01/2027', ''], ['', '28/11/2026', '05/12/2026', '01/01/2027']],
    // Only a whole JJ/MM/AAAA (spaces around allowed) reads as a date; any other text sorts as it is, among them.
    [
      'module1',
      'date_seance',
      [' 05/12/2026 ', '2026-12-01', '5/12/2026', '01/01/2027', '28/11/2026', '2026-11-30'],
      ['28/11/2026', '2026-11-30', '2026-12-01', ' 05/12/2026 ', '01/01/2027', '5/12/2026'],
    ],
    ['module2', 'quantite', [10, 9, '', 100], ['', 9, 10, 100]],
    ['module1', 'montant_total', [100000, 9000, 50000], [9000, 50000, 100000]],
    ['module1', 'montant_total', [1.5, -2, 1.25, 1e300], [-2, 1.25, 1.5, 1e300]], // not whole numbers, or too large to pack
    ['module4', 'nom_complet', ['Zoé', 'élodie', 'Emile', 'abel'], ['abel', 'élodie', 'Emile', 'Zoé']],
  ])('%s by %s', (id, cle, valeurs, attendu) => {
    const fiches = valeurs.map((v) => fiche({ [cle]: v }));
    const asc = fichesListees(mod(id), fiches, critere({ triColonne: cle, triSens: 'asc' }));
    expect(asc.map((f) => f[cle])).toEqual(attendu);
    const desc = fichesListees(mod(id), fiches, critere({ triColonne: cle, triSens: 'desc' }));
    expect(desc.map((f) => f[cle])).toEqual([...attendu].reverse());
  });

  it('keeps load order between equal records, ascending and descending', () => {
    const fiches = ['a', 'b', 'c'].map((nom) => fiche({ nom_membre: nom, quantite: 2 }));
    for (const triSens of ['asc', 'desc'] as const)
      expect(fichesListees(mod('module1'), fiches, critere({ triColonne: 'quantite', triSens })).map((f) => f.nom_membre)).toEqual(['a', 'b', 'c']);
  });

  it('reverses the sorted column, sorts another one ascending', () => {
    expect(basculerTri(critere({ triColonne: 'a', triSens: 'asc' }), 'a')).toEqual({ triColonne: 'a', triSens: 'desc' });
    expect(basculerTri(critere({ triColonne: 'a', triSens: 'desc' }), 'a')).toEqual({ triColonne: 'a', triSens: 'asc' });
    expect(basculerTri(critere({ triColonne: 'a', triSens: 'desc' }), 'b')).toEqual({ triColonne: 'b', triSens: 'asc' });
  });

  it('loads newest change first', () => {
    const fiches = ['2026-01-01T00:00:00.000Z', '2026-03-01T00:00:00.000Z', '2026-02-01T00:00:00.000Z'].map((m) => fiche({ modifie_le: m }));
    expect(ordreDeChargement(fiches).map((f) => f.modifie_le)).toEqual([
      '2026-03-01T00:00:00.000Z',
      '2026-02-01T00:00:00.000Z',
      '2026-01-01T00:00:00.000Z',
    ]);
  });
});

describe('search and status filter', () => {
  const fiches = [
    fiche({ nom_membre: 'Maman Hortense Bazolo', statut: 'Payée à temps', numero_recu: 'MZB-COT-001' }),
    fiche({ nom_membre: 'M. Fulbert Samba', statut: 'Paiement partiel', numero_recu: 'MZB-COT-002' }),
    fiche({ nom_membre: 'Mme Élodie Ngoma', statut: 'Payée à temps', numero_recu: 'REC-2026-0001', quantite: 12 }),
  ];
  it.each([
    ['  ELODIE ', FILTRE_TOUS, ['Mme Élodie Ngoma']], // accents and case ignored, trimmed
    ['payee', FILTRE_TOUS, ['Maman Hortense Bazolo', 'Mme Élodie Ngoma']],
    ['12', FILTRE_TOUS, ['Mme Élodie Ngoma']], // numbers are searched as text
    ['id-', FILTRE_TOUS, fiches.map((f) => f.nom_membre)], // bookkeeping properties too
    ['', 'Paiement partiel', ['M. Fulbert Samba']],
    ['mzb', 'Payée à temps', ['Maman Hortense Bazolo']],
    ['', 'Payée', []], // the filter is an exact match
    ['introuvable', FILTRE_TOUS, []],
  ])('search %j, filter %j', (recherche, filtre, attendu) => {
    expect(fichesListees(mod('module1'), fiches, critere({ recherche, filtre })).map((f) => f.nom_membre)).toEqual(attendu);
  });

  it('the joined search index lists what a record-by-record filtering lists', () => {
    const m1 = mod('module1');
    // A match at the very start and end of texts, a query that would span two records' texts if
    // they touched, and a value holding the joining separator itself.
    const liste = [...fiches, fiche({ nom_membre: 'Zed', observations: 'fin\u0000debut' }), fiche({ nom_membre: 'Yao', observations: 'debut' })];
    const index = new IndexRecherche(liste, new TextesRecherche());
    for (const [recherche, filtre] of [
      ['m', FILTRE_TOUS], ['mzb', FILTRE_TOUS], ['  MZB-', FILTRE_TOUS], ['-', FILTRE_TOUS], ['id-', FILTRE_TOUS], ['yao', FILTRE_TOUS],
      ['cot-001 id-', FILTRE_TOUS], ['fin\u0000debut', FILTRE_TOUS], ['debut', FILTRE_TOUS], ['a', 'Payée à temps'], ['', 'Paiement partiel'], ['', FILTRE_TOUS], ['zz', FILTRE_TOUS],
    ] as const) {
      expect([recherche, filtrerAvecIndex(m1, index, { recherche, filtre })]).toEqual([recherche, fichesListees(m1, liste, critere({ recherche, filtre }))]);
    }
    // Enough records for an offset slip in the texts' starts to land a match on the wrong one, over
    // more than one joined block.
    const longue = Array.from({ length: 2300 }, (_, i) => fiche({ numero_recu: `N${i}` }));
    const indexLongue = new IndexRecherche(longue, new TextesRecherche());
    for (const recherche of ['n299', 'n0', 'n25', 'n1999', 'n2299', 'id-']) {
      expect([recherche, filtrerAvecIndex(m1, indexLongue, { recherche, filtre: FILTRE_TOUS })]).toEqual([recherche, fichesListees(m1, longue, critere({ recherche }))]);
    }
    expect(new IndexRecherche([], new TextesRecherche()).chercher('a')).toEqual([]);
  });

  it('leaves the store index keys out of the searchable text', () => {
    const avecCles = fiche({ nom_membre: 'Awa', cle_formation: 1, cle_liste: [1, 'zz-index', ''] });
    expect(fichesListees(mod('module1'), [avecCles], critere({ recherche: 'zz-index' }))).toEqual([]);
    expect(fichesListees(mod('module1'), [avecCles], critere({ recherche: 'awa' }))).toEqual([avecCles]);
  });

  it('normalises by decomposing accents', () => {
    expect(normaliserTexte(' Épargne Collègues ')).toBe('epargne collegues');
  });
});
