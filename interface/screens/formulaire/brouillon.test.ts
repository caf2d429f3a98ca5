import { describe, expect, it } from 'vitest';
import { cleBrouillon, ecrireBrouillon, effacerBrouillon, lireBrouillon, valeursNouvelleFiche } from './brouillon';

class StockageMemoire {
  readonly m = new Map<string, string>();
  getItem(k: string) {
    return this.m.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.m.set(k, v);
  }
  removeItem(k: string) {
    this.m.delete(k);
  }
}

describe('drafts', () => {
  it('are kept per module and mode under their keys', () => {
    const s = new StockageMemoire();
    ecrireBrouillon('module1', false, { nom_membre: 'A' }, s);
    ecrireBrouillon('module1', true, { nom_membre: 'B' }, s);
    expect([...s.m.keys()]).toEqual([cleBrouillon('module1', false), cleBrouillon('module1', true)]);
    expect(cleBrouillon('module3', false)).toBe('kovali-draft-module3-op');
    expect(cleBrouillon('module3', true)).toBe('kovali-draft-module3-form');
    expect(lireBrouillon('module1', true, s)).toEqual({ nom_membre: 'B' });
    effacerBrouillon('module1', false, s);
    expect(lireBrouillon('module1', false, s)).toBeNull();
  });

  it.each(['{pas du json', '[1,2]', 'null', '"texte"'])('ignores an unreadable draft %j', (texte) => {
    const s = new StockageMemoire();
    s.setItem(cleBrouillon('module2', false), texte);
    expect(lireBrouillon('module2', false, s)).toBeNull();
  });

  it('takes the non-empty draft values over the initial ones, for the module fields only', () => {
    const initiales = { numero_recu: 'REC-2026-0001', nom_membre: '', statut: 'Payée à temps' };
    const brouillon = { numero_recu: 'REC-2026-4242', nom_membre: '  ', statut: 'Paiement partiel', id: 'x' };
    expect(valeursNouvelleFiche(Object.keys(initiales), initiales, brouillon)).toEqual({
      numero_recu: 'REC-2026-4242',
      nom_membre: '',
      statut: 'Paiement partiel',
    });
  });
});
