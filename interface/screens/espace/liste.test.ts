import { describe, expect, it } from 'vitest';
import { CATALOGUE, trouverModule, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import { colonnesMobiles, totauxMobiles } from './colonnes-mobiles';
import { ligneCompte, valeursIndicateurs } from './indicateurs';
import { libelleFiche } from './libelle-fiche';
import { basculerToutSelectionner, toutEstSelectionne } from './selection';
import { recapitulatifWhatsApp } from './whatsapp';

const mod = (id: string): ModuleMetier => trouverModule(id)!;
const fiche = (valeurs: Record<string, unknown>, id = String(Math.random())): Fiche =>
  ({ id, op_uuid: 'op', version_enregistrement: 1, cree_le: '', modifie_le: '', est_exemple: false, est_formation: false, ...valeurs }) as Fiche;

describe('phone columns of the five modules', () => {
  it.each([
    // Who paid or received, and how much; the reference and date go under the name.
    ['module1', ['nom_membre', 'montant_verse', 'reste_a_payer']],
    ['module2', ['code_groupe', 'intitule_groupe', 'prix_unitaire']],
    ['module3', ['beneficiaire', 'montant_verse', 'reste_a_payer']],
    ['module4', ['code_membre', 'nom_complet', 'statut']],
    ['module5', ['numero_piece', 'date_operation', 'montant']],
  ])('%s', (id, colonnes) => {
    expect(colonnesMobiles(mod(id))).toEqual(colonnes);
  });

  it('totals the amount columns of the listed records; none without an amount column', () => {
    const m2 = mod('module2');
    const listees = [fiche({ prix_unitaire: 25000 }), fiche({ prix_unitaire: 'abc' }), fiche({ prix_unitaire: 1000000 })];
    expect(totauxMobiles(m2, colonnesMobiles(m2), listees, 'FCFA')).toEqual(['Total (3)', '', '1 025 000 FCFA']);
    expect(totauxMobiles(m2, colonnesMobiles(m2), [], 'FCFA')).toBeNull();
    expect(totauxMobiles(mod('module4'), colonnesMobiles(mod('module4')), listees, 'FCFA')).toBeNull();
  });
});

describe('indicators and count line', () => {
  const m1 = mod('module1');
  const exemples = m1.exemples.map((v, i) => fiche({ ...v, montant_total: [50000, 50000, 100000][i], reste_a_payer: [0, 15000, 0][i], est_exemple: true }));
  it('computes over examples only while every listed record is one', () => {
    expect(valeursIndicateurs(m1, exemples, 'FCFA').map((v) => v.valeur)).toEqual(['200 000 FCFA', '15 000 FCFA', '2', '3']);
    const reelle = fiche({ montant_total: 7000, reste_a_payer: 500, statut: 'Paiement partiel' });
    expect(valeursIndicateurs(m1, [...exemples, reelle], 'CDF').map((v) => v.valeur)).toEqual(['7 000 CDF', '500 CDF', '0', '1']);
    expect(valeursIndicateurs(m1, [], 'FCFA').map((v) => v.valeur)).toEqual(['0 FCFA', '0 FCFA', '0', '0']);
  });
  it.each([
    [0, false, false, '0 élément'],
    [1, false, false, '1 élément'],
    [2, false, false, '2 éléments'],
    [3, true, false, '3 éléments (exemples)'],
    [3, true, true, '3 éléments (exemples) · Lecture seule'],
    [0, false, true, '0 élément · Lecture seule'],
  ])('%i records, examples %s, read-only %s', (nb, ex, lecture, texte) => {
    const liste = Array.from({ length: nb }, () => fiche({ est_exemple: ex }));
    expect(ligneCompte(liste, lecture)).toBe(texte);
  });
});

describe('selection', () => {
  it('is all selected when as many ids are selected as listed, even if they are other records', () => {
    const listees = [fiche({}, 'a'), fiche({}, 'b'), fiche({}, 'c')];
    expect(toutEstSelectionne(new Set(['x', 'y', 'z']), listees)).toBe(true);
    expect(toutEstSelectionne(new Set(), [])).toBe(false);
    expect(basculerToutSelectionner(new Set(['x', 'y', 'z']), listees).size).toBe(0);
    expect([...basculerToutSelectionner(new Set(['a']), listees)]).toEqual(['a', 'b', 'c']);
  });
});

describe('record labels', () => {
  it.each(
    CATALOGUE.map((m) => [m.id, m.exemples[0], m.id === 'module4' ? m.exemples[0].nom_complet : m.exemples[0][m.champs[0].cle]]),
  )('%s names its record by its reference', (_id, valeurs, attendu) => {
    expect(libelleFiche(fiche(valeurs as Record<string, unknown>))).toBe(attendu);
  });
  it('falls back to a reference-like key, then the id', () => {
    expect(libelleFiche({ id: 'x1', nom: 'A', reference_pv: ' PV-1 ' })).toBe('PV-1');
    expect(libelleFiche({ id: 'x1', nom_complet: '  ', code_tour: '' })).toBe('x1');
  });
});

describe('WhatsApp summary', () => {
  it('lists filled fields with full labels, amounts formatted', () => {
    const m5 = mod('module5');
    const texte = recapitulatifWhatsApp({ nomOrganisme: 'Tontine Mama' }, m5, { ...m5.exemples[0], reference_pv: '  ' }, 'FCFA');
    expect(texte.split('\n')).toEqual([
      '*Tontine Mama — Opération secours*',
      '- N° pièce caisse : SEC-MZB-001',
      '- Date opération : 28/11/2026',
      '- Type mouvement : Cotisation fonds de secours',
      '- Motif & membre concerné : Collecte secours Séance #08 — 12 membres Marché Total',
      '- Montant : 24 000 FCFA',
      '- Mode : Espèces (séance)',
      '- Statut : Validée (Bureau)',
      '- Signatures Présidente & Trésorière, échéance remboursement : 12 x 2 000 FCFA déposés dans la caisse de solidarité ; comptage contradictoire effectué.',
    ]);
  });
});
