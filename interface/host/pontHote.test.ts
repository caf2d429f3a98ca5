import { afterEach, describe, expect, it, vi } from 'vitest';
import { dansConteneurNatif, texteErreur, trouverPontHote } from './pontHote';
import {
  arreterServeurWifi, demarrerServeurWifi, etatServeurWifi, majSnapshotWifi, revoquerSessionWifi,
  statutParDefaut, tirerMutationsWifi,
} from './commandesEquipe';

const globale = globalThis as Record<string, unknown>;

afterEach(() => {
  delete globale.__KOVALI_HOTE__;
  delete globale.__KOVALI_INVOKE__;
  delete globale.__KOVALI_MOBILE__;
});

describe('détection de l’hôte', () => {
  it('préfère l’objet public, puis la fonction interne, sinon rien', async () => {
    const publique = { invoke: vi.fn() };
    const interne = vi.fn(async () => 'interne');
    expect(trouverPontHote({ __KOVALI_HOTE__: publique, __KOVALI_INVOKE__: interne })).toBe(publique);
    const enveloppe = trouverPontHote({ __KOVALI_HOTE__: { autre: 1 }, __KOVALI_INVOKE__: interne });
    expect(await enveloppe?.invoke('etat_serveur_wifi', { a: 1 })).toBe('interne');
    expect(interne).toHaveBeenCalledWith('etat_serveur_wifi', { a: 1 });
    for (const portee of [{}, { __KOVALI_HOTE__: 'texte' }, { __KOVALI_HOTE__: null }, { __KOVALI_INVOKE__: {} }]) {
      expect(trouverPontHote(portee)).toBeNull();
    }
  });

  it('compte le pont mobile comme conteneur natif, sans en faire un hôte', () => {
    expect(dansConteneurNatif({ __KOVALI_MOBILE__: {} })).toBe(true);
    expect(trouverPontHote({ __KOVALI_MOBILE__: {} })).toBeNull();
    expect(dansConteneurNatif({})).toBe(false);
  });

  it('cherche l’hôte à chaque appel', async () => {
    expect(await etatServeurWifi()).toEqual(statutParDefaut());
    globale.__KOVALI_HOTE__ = { invoke: async () => JSON.stringify({ ...statutParDefaut(), actif: true, revision: 4 }) };
    expect(await etatServeurWifi()).toMatchObject({ actif: true, revision: 4 });
  });

  it('rend les rejets de l’hôte en texte', () => {
    expect(texteErreur('Caractère base64 invalide')).toBe('Caractère base64 invalide');
    expect(texteErreur(new Error('disque plein'))).toBe('disque plein');
    expect(texteErreur(42)).toBe('42');
  });
});

describe('commandes d’équipe sans hôte', () => {
  it('rendent chacune leur valeur de repli sans erreur', async () => {
    expect(statutParDefaut()).toEqual({ actif: false, ip: '127.0.0.1', port: 47820, url_base: '', sessions: [], revision: 0 });
    expect(await arreterServeurWifi()).toEqual({ ok: true });
    expect(await majSnapshotWifi('{}')).toEqual({ ok: false, revision: 0 });
    expect(await tirerMutationsWifi()).toEqual({ mutations: [], sessions: [], revision: 0 });
    expect(await revoquerSessionWifi('jeton')).toEqual({ ok: true });
    vi.stubGlobal('location', { origin: 'http://192.168.1.20:47820' });
    expect(await demarrerServeurWifi(0, '{}')).toEqual({ ...statutParDefaut(), url_base: 'http://192.168.1.20:47820' });
    vi.unstubAllGlobals();
  });
});

describe('commandes d’équipe avec hôte', () => {
  it('passent les noms d’arguments exacts et lisent les résultats JSON', async () => {
    const invoke = vi.fn(async (commande: string) =>
      commande === 'maj_snapshot_wifi' ? '{"ok":true,"revision":7}' : commande === 'demarrer_serveur_wifi' ? '{"actif":true}' : null,
    );
    globale.__KOVALI_HOTE__ = { invoke };
    expect(await demarrerServeurWifi(0, '{"s":1}')).toEqual({ actif: true });
    expect(await majSnapshotWifi('{"s":2}')).toEqual({ ok: true, revision: 7 });
    await revoquerSessionWifi('abc');
    await arreterServeurWifi();
    expect(invoke.mock.calls).toEqual([
      ['demarrer_serveur_wifi', { port: 0, snapshotJson: '{"s":1}' }],
      ['maj_snapshot_wifi', { snapshotJson: '{"s":2}' }],
      ['revoquer_session_wifi', { token: 'abc' }],
      ['arreter_serveur_wifi', {}],
    ]);
  });

  it('donnent le statut par défaut quand la requête d’état échoue, et propagent les autres échecs', async () => {
    globale.__KOVALI_HOTE__ = { invoke: async () => { throw 'Impossible d\'ouvrir le port Wi-Fi local : occupé'; } };
    expect(await etatServeurWifi()).toEqual(statutParDefaut());
    await expect(demarrerServeurWifi(0, '{}')).rejects.toBe('Impossible d\'ouvrir le port Wi-Fi local : occupé');
  });
});
