import { beforeEach, describe, expect, it } from 'vitest';
import { rechercherPays } from '../profil/pays';
import { HASH_INITIAL, TABLE_COMPTES, TABLE_PARAMETRES, type EntreeJournal } from '../store';
import { baseVierge, toutLire } from '../store/outils-test';
import type { Compte } from './compte';
import { deriverHachage } from './derivation';
import { BROUILLON_INITIAL, construireStructure } from './premier-demarrage';
import { creerProprietaire } from './proprietaire';

const STRUCTURE = construireStructure(BROUILLON_INITIAL, rechercherPays('CG'));
const rapide = (t: string, s: string) => deriverHachage(t, s, 5);

beforeEach(baseVierge);

describe('creerProprietaire', () => {
  it('stores the owner, the profile and INITIALISATION as the first journal entry', async () => {
    const r = await creerProprietaire('Tresorier', '000000', STRUCTURE, rapide);
    if (!r.ok) throw new Error(r.message);
    const [compte] = await toutLire<Compte>(TABLE_COMPTES);
    expect(compte).toEqual(r.compte);
    expect(compte).toMatchObject({ identifiant: 'Tresorier', nom_affiche: 'Tresorier', nom_complet: 'Tresorier', role: 'proprietaire', actif: true });
    expect(compte).not.toHaveProperty('mot_de_passe_hash_hex');
    expect(compte!.sel_hex).toMatch(/^[0-9a-f]{32}$/);
    expect(compte!.pin_hash_hex).toBe(await rapide('000000', compte!.sel_hex));
    expect(await toutLire(TABLE_PARAMETRES)).toEqual([{ cle: 'structure', valeur: STRUCTURE }]);
    const journal = await toutLire<EntreeJournal>('journal');
    expect(journal).toHaveLength(1);
    expect(journal[0]).toMatchObject({
      utilisateur: 'Tresorier', action: 'INITIALISATION', cible: 'appareil_maitre', details: 'Mon Entreprise', hash_precedent: HASH_INITIAL,
    });
    // Nothing secret reaches the journal.
    expect(JSON.stringify(journal)).not.toContain(compte!.sel_hex);
  });

  it("names the owner after the signatory when one was typed", async () => {
    const r = await creerProprietaire('tres', '123456', { ...STRUCTURE, signataireNom: 'Mama Ngoma' }, rapide);
    expect(r.ok && r.compte.nom_complet).toBe('Mama Ngoma');
  });

  it('never stores a second owner: concurrent submit is refused, a later one finds the owner in the store', async () => {
    let liberer!: () => void;
    const lente = async (t: string, s: string) => {
      await new Promise<void>((ok) => (liberer = ok));
      return rapide(t, s);
    };
    const premier = creerProprietaire('a', '111111', STRUCTURE, lente);
    const second = await creerProprietaire('b', '222222', STRUCTURE, rapide);
    expect(second).toEqual({ ok: false, message: 'La création du compte Propriétaire est déjà en cours.' });
    liberer();
    expect((await premier).ok).toBe(true);
    expect(await creerProprietaire('c', '333333', STRUCTURE, rapide)).toEqual({
      ok: false, message: 'Le compte Propriétaire existe déjà sur cet appareil.',
    });
    expect((await toutLire<Compte>(TABLE_COMPTES)).map((c) => c.identifiant)).toEqual(['a']);
    expect(await toutLire('journal')).toHaveLength(1);
  });

  it('same PIN, different salts, different derived values', async () => {
    const a = await creerProprietaire('a', '123456', STRUCTURE, rapide);
    await baseVierge();
    const b = await creerProprietaire('b', '123456', STRUCTURE, rapide);
    if (!a.ok || !b.ok) throw new Error('création');
    expect(a.compte.sel_hex).not.toBe(b.compte.sel_hex);
    expect(a.compte.pin_hash_hex).not.toBe(b.compte.pin_hash_hex);
  });

  it('a failing derivation stores nothing', async () => {
    const r = await creerProprietaire('a', '123456', STRUCTURE, () => Promise.reject(new Error('crypto indisponible')));
    expect(r).toEqual({ ok: false, message: 'Création du compte Propriétaire impossible : crypto indisponible.' });
    expect(await toutLire(TABLE_COMPTES)).toEqual([]);
  });
});
