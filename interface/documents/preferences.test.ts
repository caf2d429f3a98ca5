// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CLE_ALIGNEMENT,
  CLE_ORIENTATION,
  alignementEffectif,
  alignementParDefaut,
  compterPersonnalisations,
  definirCellule,
  definirColonne,
  definirDensite,
  enregistrerOrientation,
  enregistrerReglagesTableau,
  lirePreferencesOrientation,
  lireReglagesTableau,
  normaliserReglages,
  paddingPdf,
  reglagesParDefaut,
  reinitialiserOrientations,
  reinitialiserReglages,
} from './preferences';

const RECOMMANDEES = { fiche: 'portrait', liste: 'landscape', vierge: 'landscape', contrat: 'portrait', derniere: 'portrait' };

beforeEach(() => localStorage.clear());

describe('orientation preferences', () => {
  it.each([
    ['absent key', null, RECOMMANDEES],
    ['unreadable JSON', '{oops', RECOMMANDEES],
    ['root not an object', '[1,2]', RECOMMANDEES],
    ['invalid word for liste, valid fiche kept', '{"liste":"paysage","fiche":"landscape"}', { ...RECOMMANDEES, fiche: 'landscape' }],
  ])('%s', (_nom, stocke, attendu) => {
    if (stocke !== null) localStorage.setItem(CLE_ORIENTATION, stocke);
    expect(lirePreferencesOrientation()).toEqual(attendu);
  });

  it('setting one type writes the whole object with derniere, resetting removes the key', () => {
    expect(enregistrerOrientation('fiche', 'landscape')).toEqual({ ...RECOMMANDEES, fiche: 'landscape', derniere: 'landscape' });
    expect(JSON.parse(localStorage.getItem(CLE_ORIENTATION)!)).toEqual({ ...RECOMMANDEES, fiche: 'landscape', derniere: 'landscape' });
    enregistrerOrientation('liste', 'portrait');
    expect(lirePreferencesOrientation()).toMatchObject({ fiche: 'landscape', liste: 'portrait', derniere: 'portrait' });
    expect(reinitialiserOrientations()).toEqual(RECOMMANDEES);
    expect(localStorage.getItem(CLE_ORIENTATION)).toBeNull();
  });

  it('storage that refuses every call never throws', () => {
    const refus = () => {
      throw new Error('QuotaExceededError');
    };
    const espions = [
      vi.spyOn(Storage.prototype, 'getItem').mockImplementation(refus),
      vi.spyOn(Storage.prototype, 'setItem').mockImplementation(refus),
      vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(refus),
    ];
    expect(lirePreferencesOrientation()).toEqual(RECOMMANDEES);
    expect(enregistrerOrientation('vierge', 'portrait').vierge).toBe('portrait');
    expect(reinitialiserOrientations()).toEqual(RECOMMANDEES);
    expect(lireReglagesTableau('module1')).toEqual(reglagesParDefaut());
    expect(enregistrerReglagesTableau('module1', { densiteGlobale: 'compact' }).densiteGlobale).toBe('compact');
    espions.forEach((e) => e.mockRestore());
  });
});

describe('table settings: normalisation and storage', () => {
  it.each([
    ['not an object', 'texte', reglagesParDefaut()],
    ['unknown density', { densiteGlobale: 'serré' }, reglagesParDefaut()],
    [
      'invalid members dropped, empty entries dropped',
      {
        densiteGlobale: 'confort',
        colonnes: { nom: { h: 'milieu' }, montant: { h: 'right', v: 'haut', pad: 'compact' }, x: 3 },
        cellules: { 'a::nom': { v: 'bottom', extra: 1 }, 'b::nom': {} },
      },
      { densiteGlobale: 'confort', colonnes: { montant: { h: 'right', pad: 'compact' } }, cellules: { 'a::nom': { v: 'bottom' } } },
    ],
    ['columns not an object', { colonnes: ['h'], cellules: null }, reglagesParDefaut()],
  ])('%s', (_nom, brut, attendu) => {
    expect(normaliserReglages(brut)).toEqual(attendu);
  });

  it('stores each module under its id, keeping the other modules', () => {
    enregistrerReglagesTableau('module1', { densiteGlobale: 'compact', colonnes: { nom: { h: 'center' } } });
    enregistrerReglagesTableau('module2', { densiteGlobale: 'confort' });
    expect(lireReglagesTableau('module1')).toEqual({ densiteGlobale: 'compact', colonnes: { nom: { h: 'center' } }, cellules: {} });
    expect(lireReglagesTableau('module2').densiteGlobale).toBe('confort');
    expect(lireReglagesTableau('module3')).toEqual(reglagesParDefaut());
    expect(reinitialiserReglages('module1')).toEqual(reglagesParDefaut());
    expect(JSON.parse(localStorage.getItem(CLE_ALIGNEMENT)!).module2.densiteGlobale).toBe('confort');
  });

  it('a stored root that is not an object counts as empty', () => {
    localStorage.setItem(CLE_ALIGNEMENT, '"chaîne"');
    expect(lireReglagesTableau('module1')).toEqual(reglagesParDefaut());
    enregistrerReglagesTableau('module1', { densiteGlobale: 'compact' });
    expect(lireReglagesTableau('module1').densiteGlobale).toBe('compact');
  });
});

describe('editing operations and counting', () => {
  it('merges partial alignments, keeping members already present, without storing', () => {
    let r = definirCellule(reglagesParDefaut(), 'id1', 'nom', { h: 'right' });
    r = definirCellule(r, 'id1', 'nom', { v: 'top' });
    r = definirColonne(r, 'montant', { pad: 'confort' });
    r = definirColonne(r, 'montant', { h: 'center' });
    r = definirDensite(r, 'compact');
    expect(r).toEqual({
      densiteGlobale: 'compact',
      colonnes: { montant: { pad: 'confort', h: 'center' } },
      cellules: { 'id1::nom': { h: 'right', v: 'top' } },
    });
    expect(localStorage.getItem(CLE_ALIGNEMENT)).toBeNull();
  });

  it.each([
    ['defaults', reglagesParDefaut(), 0],
    ['two cells, one column, compact', { densiteGlobale: 'compact', colonnes: { a: { h: 'left' } }, cellules: { 'x::a': { h: 'right' }, '__header__::a': { v: 'top' } } }, 4],
    ['density only', { densiteGlobale: 'confort', colonnes: {}, cellules: {} }, 1],
  ] as const)('counts customisations: %s', (_nom, r, n) => {
    expect(compterPersonnalisations(normaliserReglages(r))).toBe(n);
  });
});

describe('alignementParDefaut', () => {
  it.each([
    ['prix_unitaire', 'montant', 'right'],
    ['quantite', 'entier', 'right'],
    ['taux', 'DECIMAL', 'right'],
    ['montant_total', 'calcule', 'right'],
    ['nb_membres', 'calcule', 'right'],
    ['libelle', 'calcule', 'left'],
    ['Frais_Dossier', 'texte', 'right'],
    ['nom_membre', 'texte', 'left'],
    ['nb_parts', 'texte', 'left'],
    ['date_seance', 'date', 'center'],
    ['statut', 'statut', 'center'],
    ['numero_recu', 'texte', 'center'],
    ['REF_levee', 'texte', 'center'],
    ['  code_groupe', 'texte', 'center'],
    ['id membre', 'texte', 'center'],
    ['identite', 'texte', 'left'],
    ['etat_dossier', 'select', 'center'],
    ['prochaine_date', 'texte', 'center'],
    ['observations', 'textarea', 'left'],
    ['colonne_inconnue', undefined, 'left'],
  ])('%s (%s) → %s', (cle, type, attendu) => {
    expect(alignementParDefaut(cle, type)).toBe(attendu);
  });
});

describe('alignementEffectif', () => {
  const r = normaliserReglages({
    densiteGlobale: 'compact',
    colonnes: { nom: { h: 'center', v: 'bottom' }, montant: { pad: 'confort' } },
    cellules: { 'f1::nom': { h: 'right' }, '__header__::montant': { h: 'left', v: 'top' } },
  });
  it.each([
    ['cell h over column h; v from the column', 'f1', 'nom', 'texte', { h: 'right', v: 'bottom', pad: 'compact' }],
    ['column entry only', 'f2', 'nom', 'texte', { h: 'center', v: 'bottom', pad: 'compact' }],
    ['column pad over density; default h of an amount', 'f1', 'montant', 'montant', { h: 'right', v: 'middle', pad: 'confort' }],
    ['heading cell entry', '__header__', 'montant', 'montant', { h: 'left', v: 'top', pad: 'confort' }],
    ['no entry at all', 'f1', 'date_seance', 'date', { h: 'center', v: 'middle', pad: 'compact' }],
  ])('%s', (_nom, ligne, col, type, attendu) => {
    expect(alignementEffectif(r, ligne, col, type)).toEqual(attendu);
  });
});

describe('paddingPdf', () => {
  it.each([
    ['compact', 'portrait', 3.5, 3],
    ['normal', 'portrait', 4.5, 4.8],
    ['confort', 'portrait', 7, 7.2],
    ['compact', 'landscape', 3.5, 3],
    ['normal', 'landscape', 5, 4.8],
    ['confort', 'landscape', 7.5, 7.2],
  ] as const)('%s %s', (d, o, h, v) => {
    expect(paddingPdf(d, o)).toEqual({ h, v });
  });
});
