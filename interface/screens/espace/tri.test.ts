import { describe, expect, it, vi } from 'vitest';
import { trouverModule, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import { appliquerChangements } from './changements';
import {
  basculerTri,
  comparateurListe,
  fichesListees,
  fichesTriees,
  filtrerAvecIndex,
  FILTRE_TOUS,
  IndexRecherche,
  normaliserTexte,
  ordreDeChargement,
  TextesRecherche,
  type CritereListe,
} from './tri';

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

  describe('records changed in place move the sorted index by themselves only', () => {
    const m1 = mod('module1');
    const minute = (i: number) => new Date(Date.UTC(2026, 10, 1) + i * 60_000).toISOString();
    // 2 300 records over three blocks, in load order, with repeated sort keys (ties keep the load order).
    const chargees = ordreDeChargement(
      Array.from({ length: 2300 }, (_, i) =>
        fiche({ id: `f-${String(i).padStart(4, '0')}`, modifie_le: minute(i % 1700), nom_membre: `Membre ${i % 37}`, montant_total: (i % 11) * 500, date_seance: `${String((i % 28) + 1).padStart(2, '0')}/11/2026` }),
      ),
    );
    const recente = (id: string, valeurs: Record<string, unknown>) => fiche({ id, modifie_le: '2026-12-31T00:00:00.000Z', ...valeurs });
    const changements = [
      { type: 'upsert', table: m1.table, fiche: recente('f-0500', { nom_membre: 'Awa changée', montant_total: 0, date_seance: '01/11/2026' }) },
      { type: 'upsert', table: m1.table, fiche: recente('neuve-1', { nom_membre: 'Membre 3', montant_total: 1500, date_seance: '15/11/2026' }) },
      { type: 'delete', table: m1.table, id: 'f-1999' },
      { type: 'upsert', table: m1.table, fiche: recente('neuve-2', { nom_membre: 'Zoé', montant_total: 99_000, date_seance: '' }) },
      { type: 'delete', table: m1.table, id: 'f-0000' },
    ] as const;

    it.each([
      ['load order', null, 'asc'],
      ['text, ascending', 'nom_membre', 'asc'],
      ['amount, descending', 'montant_total', 'desc'],
      ['date, ascending', 'date_seance', 'asc'],
    ] as const)('%s', (_cas, triColonne, triSens) => {
      const tri = { triColonne, triSens };
      const textes = new TextesRecherche();
      let index = new IndexRecherche(fichesTriees(m1, chargees, tri), textes);
      let fiches: Fiche[] = chargees;
      for (const c of changements) {
        const suivantes = appliquerChangements(fiches, m1.table, false, [c])!;
        const dans = new Set(suivantes);
        const avant = new Set(fiches);
        index = index.avecChangements(new Set(fiches.filter((f) => !dans.has(f))), suivantes.filter((f) => !avant.has(f)), comparateurListe(m1, tri));
        fiches = suivantes;
        expect(index.triees).toEqual(fichesTriees(m1, fiches, tri));
      }
      for (const recherche of ['membre 3', 'awa', 'zoé', 'id-', 'f-1999']) {
        expect([recherche, filtrerAvecIndex(m1, index, { recherche, filtre: FILTRE_TOUS })]).toEqual([recherche, fichesListees(m1, fiches, critere({ ...tri, recherche }))]);
      }
    });

    it('only the blocks a change touches are joined again', () => {
      const textes = new TextesRecherche();
      const index = new IndexRecherche(chargees, textes);
      index.chercher('membre');
      const lectures = vi.spyOn(textes, 'texte');
      const suivantes = appliquerChangements(chargees, m1.table, false, [changements[1]])!;
      const change = index.avecChangements(new Set(), suivantes.filter((f) => !chargees.includes(f)), comparateurListe(m1, { triColonne: null, triSens: 'asc' }));
      expect(change.chercher('membre 3')).toEqual(fichesListees(m1, suivantes, critere({ recherche: 'membre 3' })));
      // The new record lands in the first block: its 1 001 texts are joined again, the other blocks' are not.
      expect(lectures).toHaveBeenCalledTimes(1001);
    });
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
