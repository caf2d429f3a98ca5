import { describe, expect, it } from 'vitest';
import {
  CATALOGUE,
  TABLES_MODULES,
  appliquerCalculs,
  dateDuJour,
  estEntreeCaisse,
  referenceAutomatique,
  trouverModule,
  trouverModuleParTable,
  valeursInitiales,
  type ModuleMetier,
} from './index';

const module = (id: string): ModuleMetier => {
  const m = trouverModule(id);
  if (!m) throw new Error(`module ${id} absent`);
  return m;
};

describe('catalogue', () => {
  it('lists the five modules in order, each with its table', () => {
    expect(CATALOGUE.map((m) => [m.id, m.table])).toEqual([
      ['module1', 'cotisations_tontine'],
      ['module2', 'groupes_tontine'],
      ['module3', 'levees_rotatives'],
      ['module4', 'membres_tontine'],
      ['module5', 'caisse_secours'],
    ]);
    expect(TABLES_MODULES).toEqual(CATALOGUE.map((m) => m.table));
  });

  it('finds a module by id and by table, and nothing for unknown names', () => {
    expect(trouverModule('module3')?.nomCourt).toBe('Planning Levées');
    expect(trouverModuleParTable('caisse_secours')?.id).toBe('module5');
    expect(trouverModule('module6')).toBeUndefined();
    expect(trouverModuleParTable('comptes')).toBeUndefined();
  });

  it.each(CATALOGUE.map((m) => [m.id, m] as const))('%s is consistent', (_id, m) => {
    // documentFiche is optional: only where one record's document is not named after the central object.
    expect(Object.keys(m).filter((cle) => cle !== 'documentFiche')).toEqual([
      'id', 'nom', 'nomCourt', 'icone', 'table', 'objetCentral', 'champs',
      'colonnes', 'triDefaut', 'indicateurs', 'documents', 'exemples',
    ]);
    const cles = m.champs.map((c) => c.cle);
    expect(new Set(cles).size).toBe(cles.length);
    expect(m.champs.filter((c) => c.type === 'statut')).toHaveLength(1);
    for (const c of m.colonnes) expect(cles).toContain(c);
    expect(cles).toContain(m.triDefaut.colonne);
    expect(m.documents).toHaveLength(1);
    expect(m.documents[0]).toMatchObject({ format: 'A4', signable: true });
    const calcules = m.champs.filter((c) => c.type === 'calcule').map((c) => c.cle);
    expect(m.exemples).toHaveLength(3);
    for (const ex of m.exemples) {
      for (const cle of Object.keys(ex)) {
        expect(cles).toContain(cle);
        expect(calcules).not.toContain(cle);
      }
      const statut = m.champs.find((c) => c.type === 'statut');
      expect(statut?.options).toContain(ex.statut);
    }
  });

  it('cannot be changed by a careless caller', () => {
    expect(() => {
      (CATALOGUE[0].champs as unknown as unknown[]).push({});
    }).toThrow();
    expect(() => {
      (CATALOGUE[0].exemples[0] as Record<string, unknown>).quantite = 99;
    }).toThrow();
  });

  it('gives example members fictitious Congolese mobile numbers of the +242 form', () => {
    const tels = module('module4').exemples.map((e) => String(e.telephone));
    for (const t of tels) expect(t).toMatch(/^\+242 0[56] \d{3} \d{2} \d{2}$/);
    expect(tels.map((t) => t.slice(5, 7)).sort()).toEqual(['05', '06', '06']);
  });
});

describe('computed fields', () => {
  const m1 = module('module1');
  it.each([
    [{ quantite: 2, prix_unitaire: 25000, montant_verse: 60000 }, 50000, 0],
    [{ quantite: 1, prix_unitaire: 50000, montant_verse: 35000 }, 50000, 15000],
    [{ quantite: '', prix_unitaire: 25000, montant_verse: 10000 }, 0, 0],
    [{ prix_unitaire: 25000, montant_verse: -5000 }, 0, 5000],
    [{ quantite: 3, prix_unitaire: -100, montant_verse: 0 }, 0, 0],
    [{ quantite: '4', prix_unitaire: '2500', montant_verse: 'abc' }, 10000, 10000],
    [{ quantite: 2, prix_unitaire: 25000 }, 50000, 50000],
  ])('%o gives total %d and remainder %d', (valeurs, total, reste) => {
    const r = appliquerCalculs(m1, valeurs);
    expect(r.montant_total).toBe(total);
    expect(r.reste_a_payer).toBe(reste);
  });

  it('overwrites stale computed values and keeps other properties, without touching its input', () => {
    const entree = { id: 'x', quantite: 2, prix_unitaire: 1000, montant_verse: 500, montant_total: 1, reste_a_payer: 7 };
    const r = appliquerCalculs(m1, entree);
    expect(r).toEqual({ id: 'x', quantite: 2, prix_unitaire: 1000, montant_verse: 500, montant_total: 2000, reste_a_payer: 1500 });
    expect(entree.montant_total).toBe(1);
  });
});

describe('indicators over the fifteen examples', () => {
  it.each([
    ['module1', [200000, 15000, 2, 3]],
    ['module2', [1900000, 3, 3]],
    ['module3', [1600000, 500000, 1, 3]],
    ['module4', [2, 3]],
    ['module5', [129000, 30000, 99000, 3]],
  ])('%s reads %o', (id, attendu) => {
    const m = module(id);
    const fiches = m.exemples.map((e) => appliquerCalculs(m, e));
    expect(m.indicateurs.map((i) => i.formule(fiches))).toEqual(attendu);
  });

  it.each(CATALOGUE.map((m) => [m.id, m] as const))('%s reads 0 everywhere over an empty list', (_id, m) => {
    expect(m.indicateurs.map((i) => i.formule([]))).toEqual(m.indicateurs.map(() => 0));
  });

  it('counts advances as paid on time, not partial or late payments', () => {
    const payees = module('module1').indicateurs[2];
    const statuts = ['Payée à temps', 'Avance validée', 'Paiement partiel', 'En retard (pénalité)', 'payée à temps'];
    expect(payees.formule(statuts.map((statut) => ({ statut })))).toBe(2);
  });

  it('lets the emergency fund balance go negative when outflows exceed inflows', () => {
    const [entrees, sorties, solde] = module('module5').indicateurs;
    const fiches = [
      { type_operation: 'Amende / Pénalité de retard', montant: 1000 },
      { type_operation: 'Prêt court terme accordé à un membre', montant: 50000 },
      { type_operation: 'Aide sociale (deuil / naissance / santé)', montant: '2000' },
      { type_operation: undefined, montant: 'n/a' },
    ];
    expect([entrees.formule(fiches), sorties.formule(fiches), solde.formule(fiches)]).toEqual([1000, 52000, -51000]);
  });

  it.each([
    ['Cotisation fonds de secours', true],
    ['Amende / Pénalité de retard', true],
    ['Remboursement prêt solidaire', true],
    ['REMBOURSEMENT partiel', true],
    ['Aide sociale (deuil / naissance / santé)', false],
    ['Prêt court terme accordé à un membre', false],
    ['', false],
  ])('"%s" is an inflow: %s', (type_operation, entree) => {
    expect(estEntreeCaisse({ type_operation })).toBe(entree);
  });
});

describe('new records', () => {
  it('writes references as PREFIX-YYYY-NNNN from the local year and the last four digits of the time', () => {
    const instant = new Date(2026, 10, 20, 10, 0, 0);
    const ms = String(instant.getTime());
    expect(referenceAutomatique('REC', instant)).toBe(`REC-2026-${ms.slice(-4)}`);
    const dixSecondesPlusTard = new Date(instant.getTime() + 10000);
    expect(referenceAutomatique('REC', dixSecondesPlusTard)).toBe(referenceAutomatique('REC', instant));
  });

  it.each([
    ['module1', 'numero_recu', 'REC'],
    ['module2', 'code_groupe', 'GRO'],
    ['module3', 'code_tour', 'LEV'],
    ['module4', 'code_membre', 'MEM'],
    ['module5', 'numero_piece', 'CAI'],
  ])('%s starts %s with an automatic %s reference', (id, cle, prefixe) => {
    const annee = new Date().getFullYear();
    expect(valeursInitiales(module(id))[cle]).toMatch(new RegExp(`^${prefixe}-${annee}-\\d{4}$`));
  });

  it('starts dates today, lists on their first option and everything else empty', () => {
    const v = valeursInitiales(module('module1'));
    expect(Object.keys(v)).toEqual(module('module1').champs.map((c) => c.cle));
    expect(v).toMatchObject({
      date_seance: dateDuJour(),
      date_echeance: dateDuJour(),
      nom_membre: '',
      nom_groupe: 'Tontine Femmes Marché Total',
      quantite: '',
      montant_total: '',
      mode_paiement: 'Espèces (séance)',
      statut: 'Payée à temps',
      observations: '',
    });
  });
});
