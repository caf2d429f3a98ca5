import { beforeAll, describe, expect, it } from 'vitest';
import { MESSAGES_SAUVEGARDE } from './messages';
import { creerPaireScellement, ouvrirScellee, scellerSauvegarde, texteScellee, type PaireScellement, type SauvegardeScellee } from './scellee';
import type { ContenuSauvegarde } from './chiffrement';

// A low count keeps the tests quick; the count is read from the file, so the code path is the same.
const ITERATIONS = 1000;
const PHRASE = 'caisse de Mokolo';
const contenu: ContenuSauvegarde = {
  application: 'com.kovali.moziba.pro',
  exporte_le: '2026-12-14T08:15:00.000Z',
  structure: { nom: 'Tontine des marchandes' },
  cotisations_tontine: [{ id: 'c-1', nom_membre: 'Awa Mbemba', montant_verse: 10000, observations: 'reçu « 1 » — visa' }],
};

let paire: PaireScellement;
let scellee: SauvegardeScellee;
beforeAll(async () => {
  const p = await creerPaireScellement(PHRASE, {}, ITERATIONS);
  if (!p.ok) throw new Error(p.message);
  paire = p.valeur;
  const s = await scellerSauvegarde(contenu, paire);
  if (!s.ok) throw new Error(s.message);
  scellee = s.valeur;
});

const invalide = { ok: false, message: MESSAGES_SAUVEGARDE.restaurationInvalide };

describe('sealed backup', () => {
  it('opens with the passphrase alone, from its text, on either AES engine', async () => {
    const relu: unknown = JSON.parse(texteScellee(scellee));
    expect(await ouvrirScellee(relu, PHRASE)).toEqual({ ok: true, valeur: contenu });
    expect(await ouvrirScellee(relu, PHRASE, { moteurAes: 'secours' })).toEqual({ ok: true, valeur: contenu });
  });

  it('keeps the secret key only wrapped: the settings and the file hold no 32 clear bytes of it', () => {
    expect(Object.keys(paire.cle_secrete_protegee).sort()).toEqual(['algorithme', 'donnees', 'iterations', 'iv', 'kdf', 'sel']);
    expect(paire.cle_secrete_protegee.donnees).toHaveLength(2 * (32 + 16));
    expect(scellee.cle_secrete_protegee).toEqual(paire.cle_secrete_protegee);
  });

  it('seals each backup with a fresh ephemeral key and IV', async () => {
    const autre = await scellerSauvegarde(contenu, paire);
    if (!autre.ok) throw new Error(autre.message);
    expect(autre.valeur.cle_ephemere).not.toBe(scellee.cle_ephemere);
    expect(autre.valeur.iv).not.toBe(scellee.iv);
  });

  it('refuses a wrong passphrase with the manual backup message', async () => {
    expect(await ouvrirScellee(scellee, 'caisse de Mokolo ')).toEqual(invalide);
  });

  it('refuses a passphrase shorter than a manual backup allows', async () => {
    expect(await creerPaireScellement('court', {}, ITERATIONS)).toEqual({ ok: false, message: MESSAGES_SAUVEGARDE.phraseTropCourte });
  });

  const basculer = (hex: string, position = 0) => hex.slice(0, position) + (hex[position] === '0' ? '1' : '0') + hex.slice(position + 1);
  const b64 = (s: string) => (s[10] === 'A' ? `${s.slice(0, 10)}B${s.slice(11)}` : `${s.slice(0, 10)}A${s.slice(11)}`);
  const protegee = (f: SauvegardeScellee, champ: Partial<Record<keyof SauvegardeScellee['cle_secrete_protegee'], unknown>>) => ({
    ...f,
    cle_secrete_protegee: { ...f.cle_secrete_protegee, ...champ },
  });
  const falsifications: [string, (f: SauvegardeScellee) => unknown][] = [
    ['format', (f) => ({ ...f, format: 'kovali-sauvegarde' })],
    ['version', (f) => ({ ...f, version: 2 })],
    ['algorithme', (f) => ({ ...f, algorithme: 'X25519-AES-256-GCM' })],
    ['cle_publique (one digit)', (f) => ({ ...f, cle_publique: basculer(f.cle_publique, 5) })],
    ['cle_publique (too short)', (f) => ({ ...f, cle_publique: f.cle_publique.slice(2) })],
    ['cle_ephemere', (f) => ({ ...f, cle_ephemere: basculer(f.cle_ephemere, 7) })],
    ['iv', (f) => ({ ...f, iv: basculer(f.iv) })],
    ['iv (upper-case hex)', (f) => ({ ...f, iv: f.iv.toUpperCase().replace(/^[0-9]/, 'A') })],
    ['donnees (one byte)', (f) => ({ ...f, donnees: b64(f.donnees) })],
    ['donnees (cut short)', (f) => ({ ...f, donnees: f.donnees.slice(0, 16) })],
    ['donnees (not base64)', (f) => ({ ...f, donnees: `${f.donnees.slice(0, -4)}@@@@` })],
    ['cle_secrete_protegee.kdf', (f) => protegee(f, { kdf: 'PBKDF2-SHA-1' })],
    ['cle_secrete_protegee.iterations', (f) => protegee(f, { iterations: ITERATIONS + 1 })],
    ['cle_secrete_protegee.iterations (absurd)', (f) => protegee(f, { iterations: 1e12 })],
    ['cle_secrete_protegee.sel', (f) => protegee(f, { sel: basculer(f.cle_secrete_protegee.sel) })],
    ['cle_secrete_protegee.iv', (f) => protegee(f, { iv: basculer(f.cle_secrete_protegee.iv) })],
    ['cle_secrete_protegee.donnees', (f) => protegee(f, { donnees: basculer(f.cle_secrete_protegee.donnees, 3) })],
    ['cle_secrete_protegee.algorithme', (f) => protegee(f, { algorithme: 'AES-128-GCM' })],
    ['cle_secrete_protegee missing', ({ cle_secrete_protegee: _c, ...f }) => f],
    ['not an object', () => ['format']],
  ];
  it.each(falsifications)('refuses a file whose %s was changed', async (_champ, falsifier) => {
    expect(await ouvrirScellee(falsifier(structuredClone(scellee)), PHRASE)).toEqual(invalide);
  });

  it("refuses a secret key wrap moved from another set-up's file, even with that set-up's passphrase", async () => {
    const autre = await creerPaireScellement(PHRASE, {}, ITERATIONS);
    if (!autre.ok) throw new Error(autre.message);
    expect(await ouvrirScellee({ ...scellee, cle_secrete_protegee: autre.valeur.cle_secrete_protegee }, PHRASE)).toEqual(invalide);
    // Its public key with it: the wrap opens, but the content was sealed to the first key.
    expect(await ouvrirScellee({ ...scellee, ...autre.valeur }, PHRASE)).toEqual(invalide);
  });
});
