import { describe, expect, it } from 'vitest';
import { rechercherPays } from '../profil/pays';
import {
  BROUILLON_INITIAL,
  CLE_BROUILLON,
  construireStructure,
  ecrireBrouillon,
  lireBrouillon,
  validerPremierDemarrage,
} from './premier-demarrage';

const CONGO = rechercherPays('CG');

class StockageMemoire {
  donnees = new Map<string, string>();
  getItem(c: string) { return this.donnees.get(c) ?? null; }
  setItem(c: string, v: string) { this.donnees.set(c, v); }
  removeItem(c: string) { this.donnees.delete(c); }
}
const stockage = () => new StockageMemoire() as unknown as Storage & StockageMemoire;

describe('validerPremierDemarrage', () => {
  it.each([
    ['  ', '123456', "L'identifiant Propriétaire est obligatoire."],
    ['', '12', "L'identifiant Propriétaire est obligatoire."],
    ['Tresorier', '12345', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['Tresorier', '1234567', 'Le code PIN doit comporter exactement 6 chiffres.'],
    ['Tresorier', '000000', null],
  ])('%j with PIN %j', (identifiant, pin, message) => {
    expect(validerPremierDemarrage(identifiant, pin)).toEqual(message === null ? { ok: true } : { ok: false, message });
  });
});

describe('construireStructure', () => {
  it('keeps the step-2 defaults when the owner submits from step 1', () => {
    expect(construireStructure({ ...BROUILLON_INITIAL, identifiant: 'Tresorier' }, CONGO)).toEqual({
      nomOrganisme: 'Mon Entreprise',
      niveaux: [],
      paysCode: 'CG',
      devise: 'FCFA',
      mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
      villeSignature: 'Brazzaville',
      signataireTitre: '',
      signataireNom: '',
      signataireFonction: 'Le Directeur',
      afficherLogo: false,
      apposerSignature: false,
      apposerCachet: false,
    });
  });

  it('trims typed values and falls back when a field is cleared', () => {
    const s = construireStructure(
      { ...BROUILLON_INITIAL, nomOrganisme: '  Tontine Poto-Poto ', villeSignature: ' ', signataireNom: ' Mama Ngoma ', signataireFonction: '' },
      rechercherPays('CD'),
    );
    expect(s).toMatchObject({
      nomOrganisme: 'Tontine Poto-Poto',
      villeSignature: 'Brazzaville',
      signataireNom: 'Mama Ngoma',
      signataireFonction: 'Le Responsable',
      devise: 'CDF',
      mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)',
    });
  });
});

describe('first-run draft', () => {
  it('round-trips the step and fields and never holds a PIN', () => {
    const s = stockage();
    const avecPin = { ...BROUILLON_INITIAL, etape: 2 as const, identifiant: 'Awa', pin: '123456' };
    ecrireBrouillon(avecPin, s);
    expect(s.donnees.get(CLE_BROUILLON)).not.toContain('123456');
    expect(Object.keys(JSON.parse(s.donnees.get(CLE_BROUILLON)!)).sort()).toEqual(
      ['etape', 'identifiant', 'nomOrganisme', 'paysCode', 'signataireFonction', 'signataireNom', 'villeSignature'],
    );
    expect(lireBrouillon(s)).toEqual({ ...BROUILLON_INITIAL, etape: 2, identifiant: 'Awa' });
  });

  it.each([
    ['malformed JSON', '{etape:', BROUILLON_INITIAL],
    ['not an object', '42', BROUILLON_INITIAL],
    ['wrong types are ignored key by key', '{"etape":3,"identifiant":7,"villeSignature":"Pointe-Noire"}',
      { ...BROUILLON_INITIAL, villeSignature: 'Pointe-Noire' }],
  ])('%s', (_cas, texte, attendu) => {
    const s = stockage();
    s.setItem(CLE_BROUILLON, texte);
    expect(lireBrouillon(s)).toEqual(attendu);
  });

  it('a storage that throws gives the defaults and loses nothing else', () => {
    const casse = { getItem() { throw new Error('x'); }, setItem() { throw new Error('plein'); } } as unknown as Storage;
    expect(lireBrouillon(casse)).toEqual(BROUILLON_INITIAL);
    expect(() => ecrireBrouillon(BROUILLON_INITIAL, casse)).not.toThrow();
  });
});
