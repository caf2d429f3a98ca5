import { createCipheriv, createDecipheriv, pbkdf2Sync } from 'node:crypto';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  chiffrerSauvegarde,
  dechiffrerSauvegarde,
  lireFichierSauvegarde,
  texteSauvegarde,
  type ContenuSauvegarde,
  type SauvegardeChiffree,
} from './chiffrement';


const PHRASE = 'Moziba 2026 é';
const SEL = Uint8Array.from({ length: 16 }, (_, i) => i * 7);
const IV = Uint8Array.from({ length: 12 }, (_, i) => 200 + i);
const CONTENU: ContenuSauvegarde = {
  application: 'com.kovali.moziba_pro',
  exporte_le: '2026-11-28T09:15:02.123Z',
  structure: { nomOrganisme: 'Tontine des Halles' },
  cotisations_tontine: [{ id: 'a', montant_verse: 5000, nom_membre: 'Awa « Mère »' }],
};

/** Salt first, then the IV: the order chiffrerSauvegarde draws them in. */
function aleatoireFixe() {
  const suite = [SEL, IV];
  return (n: number) => {
    const octets = suite.shift()!;
    expect(octets.length).toBe(n);
    return new Uint8Array(octets);
  };
}

/** The same file made by Node's own crypto: an implementation independent of the browser's. */
function chiffrerAvecNode(contenu: unknown, phrase: string, iterations: number): number[] {
  const cle = pbkdf2Sync(Buffer.from(phrase, 'utf8'), SEL, iterations, 32, 'sha256');
  const chiffre = createCipheriv('aes-256-gcm', cle, IV);
  const corps = Buffer.concat([chiffre.update(JSON.stringify(contenu), 'utf8'), chiffre.final()]);
  return [...corps, ...chiffre.getAuthTag()];
}

const valeur = <T>(r: { ok: true; valeur: T } | { ok: false; message: string }): T => {
  if (!r.ok) throw new Error(r.message);
  return r.valeur;
};

const INVALIDE = { ok: false, message: 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.' };

// 600 000 iterations take seconds on a loaded machine.
describe('chiffrerSauvegarde and dechiffrerSauvegarde against Node crypto', { timeout: 60_000 }, () => {
  it('a fixed salt, IV and passphrase give the bytes of Node crypto at 600 000 iterations, and Node reads them back', async () => {
    const fichier = valeur(await chiffrerSauvegarde(CONTENU, PHRASE, undefined, { aleatoire: aleatoireFixe() }));
    expect(fichier).toEqual({
      version: 1, algorithme: 'AES-256-GCM', kdf: 'PBKDF2-SHA-256', iterations: 600_000,
      sel: [...SEL], iv: [...IV], donnees: chiffrerAvecNode(CONTENU, PHRASE, 600_000),
    });
    expect(Object.keys(fichier)).toEqual(['version', 'algorithme', 'kdf', 'iterations', 'sel', 'iv', 'donnees']);

    const cle = pbkdf2Sync(Buffer.from(PHRASE, 'utf8'), SEL, 600_000, 32, 'sha256');
    const dechiffre = createDecipheriv('aes-256-gcm', cle, IV);
    dechiffre.setAuthTag(Buffer.from(fichier.donnees.slice(-16)));
    const clair = Buffer.concat([dechiffre.update(Buffer.from(fichier.donnees.slice(0, -16))), dechiffre.final()]).toString('utf8');
    expect(clair).toBe(JSON.stringify(CONTENU));
  });

  it.each(['webcrypto', 'secours'] as const)('the %s engines decrypt a file Node made and encrypt to the same bytes', async (moteur) => {
    const moteurs = { moteurDerivation: moteur, moteurAes: moteur };
    const fichierNode = { version: 1, iterations: 3000, sel: [...SEL], iv: [...IV], donnees: chiffrerAvecNode(CONTENU, PHRASE, 3000) };
    expect(valeur(await dechiffrerSauvegarde(fichierNode, PHRASE, moteurs))).toEqual(CONTENU);
    const fichier = valeur(await chiffrerSauvegarde(CONTENU, PHRASE, 3000, { ...moteurs, aleatoire: aleatoireFixe() }));
    expect(fichier.donnees).toEqual(fichierNode.donnees);
  });
});

describe('refusals', { timeout: 60_000 }, () => {
  let fichier: SauvegardeChiffree;
  beforeEach(async () => {
    fichier = valeur(await chiffrerSauvegarde(CONTENU, 'phrase-6', 1000));
  });

  it.each([
    { cas: 'a tampered ciphertext byte', modifier: (f: SauvegardeChiffree) => ({ ...f, donnees: f.donnees.map((o, i) => (i === 3 ? o ^ 1 : o)) }), phrase: 'phrase-6' },
    { cas: 'a tampered tag byte', modifier: (f: SauvegardeChiffree) => ({ ...f, donnees: f.donnees.map((o, i, t) => (i === t.length - 1 ? o ^ 0x80 : o)) }), phrase: 'phrase-6' },
    { cas: 'a tampered salt', modifier: (f: SauvegardeChiffree) => ({ ...f, sel: f.sel.map((o, i) => (i === 0 ? (o + 1) % 256 : o)) }), phrase: 'phrase-6' },
    { cas: 'a wrong passphrase', modifier: (f: SauvegardeChiffree) => f, phrase: 'phrase-7' },
    { cas: 'the passphrase with a trailing blank', modifier: (f: SauvegardeChiffree) => f, phrase: 'phrase-6 ' },
    { cas: 'another iteration count', modifier: (f: SauvegardeChiffree) => ({ ...f, iterations: 1001 }), phrase: 'phrase-6' },
  ])('$cas gives the restore message', async ({ modifier, phrase }) => {
    expect(await dechiffrerSauvegarde(modifier(fichier), phrase)).toEqual(INVALIDE);
    expect(valeur(await dechiffrerSauvegarde(fichier, 'phrase-6'))).toEqual(CONTENU);
  });

  it.each([
    { cas: 'iterations of 10^12', champs: { iterations: 1e12 } },
    { cas: 'negative iterations', champs: { iterations: -5 } },
    { cas: 'fractional iterations', champs: { iterations: 2.5 } },
    { cas: 'iterations as text', champs: { iterations: '600000' } },
    { cas: 'a byte above 255', champs: { iv: [...IV.slice(0, 11), 256] } },
    { cas: 'donnees shorter than the tag', champs: { donnees: [1, 2, 3] } },
    { cas: 'no salt', champs: { sel: undefined } },
  ])('$cas is refused at once, before any derivation', async ({ champs }) => {
    // The derivation step is announced before it starts: it never is.
    const surEtape = vi.fn();
    expect(await dechiffrerSauvegarde({ ...fichier, ...champs }, 'phrase-6', { surEtape })).toEqual(INVALIDE);
    expect(surEtape).not.toHaveBeenCalled();
  });

  it.each([null, [], 'texte', 42])('%j is not a backup', async (f) => {
    expect(await dechiffrerSauvegarde(f, 'phrase-6')).toEqual(INVALIDE);
  });

  it('a plaintext that is not a JSON object is refused', async () => {
    const cle = pbkdf2Sync('phrase-6', SEL, 10, 32, 'sha256');
    for (const clair of ['pas du json', '[1,2]']) {
      const c = createCipheriv('aes-256-gcm', cle, IV);
      const donnees = [...Buffer.concat([c.update(clair, 'utf8'), c.final()]), ...c.getAuthTag()];
      expect(await dechiffrerSauvegarde({ iterations: 10, sel: [...SEL], iv: [...IV], donnees }, 'phrase-6')).toEqual(INVALIDE);
    }
  });

  // The tag verifies only under the key of the count the file was made with.
  it('a missing or zero iteration count decrypts with 600 000', async () => {
    const standard = valeur(await chiffrerSauvegarde(CONTENU, 'phrase-6'));
    const { iterations: _, ...sansIterations } = standard;
    expect(valeur(await dechiffrerSauvegarde(sansIterations, 'phrase-6'))).toEqual(CONTENU);
    expect(valeur(await dechiffrerSauvegarde({ ...standard, iterations: 0 }, 'phrase-6'))).toEqual(CONTENU);
  });

  it('a passphrase of 5 characters is refused, one of 6 (counted as the user counts them) is taken', async () => {
    const message = 'La phrase de sauvegarde doit contenir au moins 6 caractères.';
    expect(await chiffrerSauvegarde(CONTENU, 'abcde', 10)).toEqual({ ok: false, message });
    // Five letters with accents are still five characters, whatever their UTF-16 length.
    expect(await chiffrerSauvegarde(CONTENU, 'éàü😀e', 10)).toEqual({ ok: false, message });
    expect((await chiffrerSauvegarde(CONTENU, 'abcdef', 10)).ok).toBe(true);
    expect((await chiffrerSauvegarde(CONTENU, 'abcdef', 1e12)).ok).toBe(false);
  });

  it('two exports of the same content differ (fresh salt and IV) and both decrypt to it', async () => {
    const autre = valeur(await chiffrerSauvegarde(CONTENU, 'phrase-6', 1000));
    expect(autre.sel).not.toEqual(fichier.sel);
    expect(autre.iv).not.toEqual(fichier.iv);
    expect(valeur(await dechiffrerSauvegarde(autre, 'phrase-6'))).toEqual(valeur(await dechiffrerSauvegarde(fichier, 'phrase-6')));
  });
});

describe('texteSauvegarde', () => {
  it('writes the text JSON.stringify indents by two spaces, one byte per line', async () => {
    const f = valeur(await chiffrerSauvegarde(CONTENU, 'phrase-6', 10));
    expect(texteSauvegarde(f)).toBe(JSON.stringify(f, null, 2));
    expect(texteSauvegarde({ ...f, donnees: [] })).toBe(JSON.stringify({ ...f, donnees: [] }, null, 2));
    const tousLesOctets = { ...f, donnees: Array.from({ length: 512 }, (_, i) => 255 - (i % 256)) };
    expect(texteSauvegarde(tousLesOctets)).toBe(JSON.stringify(tousLesOctets, null, 2));
  });
});

describe('lireFichierSauvegarde', () => {
  // Lists read as bytes compare as the arrays JSON.parse builds.
  const commeJson = (o: Record<string, unknown> | null) =>
    o && Object.fromEntries(Object.entries(o).map(([k, v]) => [k, v instanceof Uint8Array ? Array.from(v) : v]));

  it('reads the file as JSON.parse does, whatever its layout, and the content decrypts', async () => {
    const f = valeur(await chiffrerSauvegarde(CONTENU, 'phrase-6', 10));
    const canonique = texteSauvegarde(f);
    for (const texte of [
      canonique,
      JSON.stringify(f),
      canonique.replaceAll('\n', '\r\n\t'),
      '{ "a" : [ ] , "b":[0,255] ,"c":"x y","d":0,"e":600000}',
      '{"a":1,"a":[2]}', // a repeated key: the last one counts
      '{}',
    ]) {
      const lu = lireFichierSauvegarde(texte);
      expect(lu, texte.slice(0, 40)).not.toBeNull();
      expect(commeJson(lu)).toEqual(JSON.parse(texte));
    }
    expect(valeur(await dechiffrerSauvegarde(lireFichierSauvegarde(canonique), 'phrase-6'))).toEqual(CONTENU);
  });

  it.each([
    ['an escaped text', '{"a":"\\u0041"}'],
    ['a nested object', '{"a":{"b":1}}'],
    ['a fraction', '{"iterations":1.5}'],
    ['a negative number', '{"iterations":-1}'],
    ['an exponent', '{"iterations":6e5}'],
    ['a leading zero', '{"a":[01]}'],
    ['a value above 255 in a list', '{"a":[256]}'],
    ['a text in a list', '{"a":["1"]}'],
    ['a __proto__ key', '{"__proto__":[1]}'],
    ['text after the object', '{"a":1} x'],
    ['a byte order mark', '\ufeff{"a":1}'],
    ['an unfinished list', '{"a":[1,2'],
    ['a trailing comma', '{"a":[1,],"b":1}'],
    ['a list at the top', '[1,2]'],
  ])('leaves %s to JSON.parse', (_cas, texte) => {
    expect(lireFichierSauvegarde(texte)).toBeNull();
  });
});
