// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { appliquerAffichageFormulaire, lireAffichageFormulaire } from './affichageFormulaire';
import { TABLE_PAYS, libellePays, rechercherPays } from './pays';
import { choisirPays, fusionnerStructure, structureParDefaut } from './structure';

class StockageMemoire implements Storage {
  private valeurs = new Map<string, string>();
  get length() {
    return this.valeurs.size;
  }
  clear() {
    this.valeurs.clear();
  }
  getItem(cle: string) {
    return this.valeurs.get(cle) ?? null;
  }
  key(i: number) {
    return [...this.valeurs.keys()][i] ?? null;
  }
  removeItem(cle: string) {
    this.valeurs.delete(cle);
  }
  setItem(cle: string, valeur: string) {
    this.valeurs.set(cle, String(valeur));
  }
}

const stockageEnPanne = {
  getItem: () => {
    throw new Error('SecurityError');
  },
  setItem: () => {
    throw new Error('QuotaExceededError');
  },
} as unknown as Storage;

describe('country table', () => {
  it('looks codes up, falling back to the Republic of Congo', () => {
    expect(TABLE_PAYS).toHaveLength(13);
    expect(rechercherPays('CD')).toMatchObject({ devise: 'CDF', deviseAffichee: 'CDF', indicatif: '+243' });
    expect(rechercherPays('ZZ').nom).toBe('République du Congo');
    expect(rechercherPays('').code).toBe('CG');
    expect(libellePays(rechercherPays('SN'))).toBe('Sénégal (+221 — FCFA)');
  });

  it('a country choice rewrites currency and header lines, discarding typed text', () => {
    const tapee = { ...structureParDefaut(), mentionsDroite: 'Texte tapé à la main' };
    expect(choisirPays(tapee, 'SN')).toMatchObject({ paysCode: 'SN', devise: 'FCFA', mentionsDroite: 'Sénégal\nDevise : FCFA (XOF)' });
    expect(choisirPays(tapee, 'CD')).toMatchObject({ devise: 'CDF', mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)' });
  });
});

describe('profile merge', () => {
  it.each([
    ['nothing stored', undefined],
    ['unreadable text', 'pas un objet'],
    ['a list', [1, 2]],
    ['null', null],
  ])('%s gives the defaults', (_cas, stockee) => {
    expect(fusionnerStructure(stockee)).toEqual(structureParDefaut());
  });

  it('keeps stored keys, fills missing ones and ignores values of the wrong type', () => {
    const fusion = fusionnerStructure({
      nomOrganisme: 'Tontine des Mamans',
      paysCode: 'XX',
      afficherLogo: 'oui',
      apposerCachet: true,
      logoDataUrl: 'data:image/png;base64,AAAA',
      niveaux: ['Bureau', 3],
    });
    expect(fusion).toMatchObject({
      nomOrganisme: 'Tontine des Mamans',
      paysCode: 'XX',
      signataireFonction: 'Le Responsable',
      afficherLogo: false,
      apposerCachet: true,
      logoDataUrl: 'data:image/png;base64,AAAA',
      niveaux: ['Bureau'],
    });
    expect(rechercherPays(fusion.paysCode).nom).toBe('République du Congo');
    // An empty name is the owner's choice, not a missing key.
    expect(fusionnerStructure({ nomOrganisme: '' }).nomOrganisme).toBe('');
  });
});

describe('form display settings', () => {
  const env = (stockage: Storage | undefined, dispositionTelephone = false) => ({ stockage, dispositionTelephone });

  it.each([
    // stored value, layout is phone, expected
    ['nothing', null, false, [44, 8]],
    ['nothing on a phone', null, true, [40, 2]],
    ['unreadable JSON', '{pas du json', false, [44, 8]],
    ['height 70 and spacing 0', '{"hauteurChampPx":70,"espacementLibellePx":0}', false, [56, 8]],
    ['spacing 0 on a phone', '{"hauteurChampPx":48,"espacementLibellePx":0}', true, [48, 2]],
    ['below the bounds', '{"hauteurChampPx":12,"espacementLibellePx":1}', false, [40, 2]],
    ['not numbers', '{"hauteurChampPx":"grand","espacementLibellePx":null}', false, [44, 8]],
    ['a JSON list', '[50, 10]', false, [44, 8]],
  ] as const)('%s reads as the expected values', (_cas, stocke, telephone, [hauteur, espacement]) => {
    const stockage = new StockageMemoire();
    const cle = telephone ? 'kovali-form-affichage-android' : 'kovali-form-affichage';
    if (stocke) stockage.setItem(cle, stocke);
    expect(lireAffichageFormulaire('c1', env(stockage, telephone))).toEqual({ hauteurChampPx: hauteur, espacementLibellePx: espacement });
  });

  it('prefers the account key over the layout key', () => {
    const stockage = new StockageMemoire();
    stockage.setItem('kovali-form-affichage', '{"hauteurChampPx":50,"espacementLibellePx":10}');
    stockage.setItem('kovali-form-affichage-c1', '{"hauteurChampPx":42,"espacementLibellePx":4}');
    expect(lireAffichageFormulaire('c1', env(stockage))).toEqual({ hauteurChampPx: 42, espacementLibellePx: 4 });
    expect(lireAffichageFormulaire('c2', env(stockage))).toEqual({ hauteurChampPx: 50, espacementLibellePx: 10 });
  });

  it('migrates desktop defaults on a phone once, but keeps a phone user choice', () => {
    const stockage = new StockageMemoire();
    stockage.setItem('kovali-form-affichage-android', '{"hauteurChampPx":44,"espacementLibellePx":8,"versionSchema":2}');
    expect(lireAffichageFormulaire('c1', env(stockage, true))).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    for (const cle of ['kovali-form-affichage-android', 'kovali-form-affichage-android-c1']) {
      expect(JSON.parse(stockage.getItem(cle) ?? '')).toEqual({
        hauteurChampPx: 40,
        espacementLibellePx: 2,
        personnaliseParUtilisateur: false,
        versionSchema: 2,
      });
    }
    appliquerAffichageFormulaire({ hauteurChampPx: 44, espacementLibellePx: 8 }, 'c1', env(stockage, true), true);
    expect(lireAffichageFormulaire('c1', env(stockage, true))).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });

  it('applying clamps, sets the style variables and keeps the stored mark', () => {
    const stockage = new StockageMemoire();
    const racine = document.createElement('div');
    stockage.setItem('kovali-form-affichage-c1', '{"hauteurChampPx":50,"espacementLibellePx":10,"personnaliseParUtilisateur":true}');
    const applique = appliquerAffichageFormulaire({ hauteurChampPx: 99, espacementLibellePx: 3 }, 'c1', { stockage, dispositionTelephone: false, racine });
    expect(applique).toEqual({ hauteurChampPx: 56, espacementLibellePx: 3 });
    expect(racine.style.getPropertyValue('--kovali-field-height')).toBe('56px');
    expect(racine.style.getPropertyValue('--kovali-label-gap')).toBe('3px');
    expect(JSON.parse(stockage.getItem('kovali-form-affichage') ?? '')).toEqual({ ...applique, personnaliseParUtilisateur: true, versionSchema: 2 });
  });

  it('a failing storage falls back to the defaults without throwing', () => {
    expect(lireAffichageFormulaire('c1', env(stockageEnPanne, true))).toEqual({ hauteurChampPx: 40, espacementLibellePx: 2 });
    expect(appliquerAffichageFormulaire({ hauteurChampPx: 48, espacementLibellePx: 6 }, 'c1', env(stockageEnPanne))).toEqual({
      hauteurChampPx: 48,
      espacementLibellePx: 6,
    });
    expect(lireAffichageFormulaire(null, env(undefined))).toEqual({ hauteurChampPx: 44, espacementLibellePx: 8 });
  });
});
