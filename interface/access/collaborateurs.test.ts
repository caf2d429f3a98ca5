import { beforeEach, describe, expect, it } from 'vitest';
import { comparerOrdreJournal, TABLE_COMPTES, type EntreeJournal } from '../store';
import { baseVierge, ecrireBrut, toutLire } from '../store/outils-test';
import {
  basculerActivation,
  creerCollaborateur,
  inviterCollaborateur,
  lireInvitations,
  messageActivation,
  validerCodeInvitation,
  validerSaisieCollaborateur,
  type SaisieCollaborateur,
} from './collaborateurs';
import type { Compte } from './compte';
import { deriverHachage } from './derivation';

const rapide = (t: string, s: string) => deriverHachage(t, s, 5);
const BASE = 'http://127.0.0.1:47819';
const PROPRIETAIRE: Compte = {
  id: '0-owner', identifiant: 'Tresorier', nom_affiche: 'Tresorier', nom_complet: 'Mama', role: 'proprietaire',
  sel_hex: 'aa', pin_hash_hex: 'bb', actif: true, cree_le: '2026-01-01T00:00:00.000Z',
};
const saisie = (s: Partial<SaisieCollaborateur> = {}): SaisieCollaborateur => ({
  nomComplet: ' Awa Mbemba ', identifiant: '  AWA ', motDePasse: 'secret', pin: '123456', role: 'operateur', telephone: ' +242 06 ', ...s,
});
const journal = async () => (await toutLire<EntreeJournal>('journal')).sort(comparerOrdreJournal).map((e) => [e.utilisateur, e.action, e.cible, e.details]);

beforeEach(async () => {
  await baseVierge();
  await ecrireBrut(TABLE_COMPTES, PROPRIETAIRE);
});

describe('validerSaisieCollaborateur', () => {
  const incomplet = "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";
  it.each([
    ['blank name', { nomComplet: '  ' }, incomplet],
    ['blank identifier', { identifiant: ' ' }, incomplet],
    ['password of 5', { motDePasse: '12345' }, incomplet],
    ['PIN of 5 digits', { pin: '12345' }, incomplet],
    ["the owner's identifier in another case", { identifiant: 'TRESORIER' }, 'Cet identifiant existe déjà sur cet appareil.'],
    ['password of exactly 6, counted as typed', { motDePasse: '  ab  ' }, null],
    // The form's list is not the only sender: a second owner could never be revoked.
    ['a second owner', { role: 'proprietaire' as SaisieCollaborateur['role'] }, 'Choisissez le rôle du collaborateur : Gestionnaire, Opérateur ou Lecteur.'],
    ['an unknown role', { role: 'admin' as SaisieCollaborateur['role'] }, 'Choisissez le rôle du collaborateur : Gestionnaire, Opérateur ou Lecteur.'],
  ])('%s', (_cas, champs, message) => {
    const r = validerSaisieCollaborateur(saisie(champs), [PROPRIETAIRE]);
    expect(r).toEqual(message === null ? { ok: true, identifiant: 'awa' } : { ok: false, message });
  });
});

describe('creerCollaborateur', () => {
  it('stores the account in lower case with two derivations of one salt, its invitation and AJOUT_COLLABORATEUR', async () => {
    const r = await creerCollaborateur(saisie(), 'Tresorier', BASE, rapide);
    if (!r.ok) throw new Error(r.message);
    const stocke = (await toutLire<Compte>(TABLE_COMPTES)).find((c) => c.id === r.compte.id)!;
    expect(stocke).toMatchObject({
      identifiant: 'awa', nom_affiche: 'awa', nom_complet: 'Awa Mbemba', role: 'operateur', actif: true,
      premier_acces: true, telephone_whatsapp: '+242 06',
    });
    expect(stocke.pin_hash_hex).toBe(await rapide('123456', stocke.sel_hex));
    expect(stocke.mot_de_passe_hash_hex).toBe(await rapide('secret', stocke.sel_hex));
    const lues = await lireInvitations();
    expect(lues.ok && lues.invitations).toEqual([r.invitation]);
    expect(r.invitation).toMatchObject({ collaborateur_id: stocke.id, identifiant: 'awa', lien_local: `${BASE}/rejoindre-equipe?invite=${r.invitation.code}` });
    expect(await journal()).toEqual([['Tresorier', 'AJOUT_COLLABORATEUR', 'awa', 'operateur']]);
  });

  it('two quick submissions of the same identifier store it once', async () => {
    const [a, b] = await Promise.all([
      creerCollaborateur(saisie(), 'Tresorier', BASE, rapide),
      creerCollaborateur(saisie({ identifiant: 'awa' }), 'Tresorier', BASE, rapide),
    ]);
    expect([a.ok, b.ok].sort()).toEqual([false, true]);
    expect((await toutLire<Compte>(TABLE_COMPTES)).filter((c) => c.identifiant === 'awa')).toHaveLength(1);
    expect(await journal()).toHaveLength(1);
  });

  it('a refused form stores nothing', async () => {
    const r = await creerCollaborateur(saisie({ identifiant: 'tresorier' }), 'Tresorier', BASE, rapide);
    expect(r).toEqual({ ok: false, message: 'Cet identifiant existe déjà sur cet appareil.' });
    expect(await toutLire(TABLE_COMPTES)).toHaveLength(1);
    expect(await journal()).toEqual([]);
  });
});

describe('revoke, reactivate, invite', () => {
  it('revoking then reactivating journals both and leaves first access and credentials unchanged', async () => {
    const r = await creerCollaborateur(saisie({ role: 'lecteur' }), 'Tresorier', BASE, rapide);
    if (!r.ok) throw new Error(r.message);
    const revoque = await basculerActivation(r.compte.id, 'Tresorier');
    expect(revoque.ok && messageActivation(revoque.compte)).toBe('Accès de awa révoqué immédiatement.');
    expect(await inviterCollaborateur(r.compte.id, BASE)).toEqual({
      ok: false, message: "Ce compte est révoqué : réactivez-le avant de l'inviter.",
    });
    const reactive = await basculerActivation(r.compte.id, 'Tresorier');
    expect(reactive.ok && messageActivation(reactive.compte)).toBe('Compte awa réactivé.');
    const apres = (await toutLire<Compte>(TABLE_COMPTES)).find((c) => c.id === r.compte.id);
    expect(apres).toEqual(r.compte);
    expect((await journal()).slice(1)).toEqual([
      ['Tresorier', 'REVOCATION_COLLAB', 'awa', 'lecteur'],
      ['Tresorier', 'REACTIVATION_COLLAB', 'awa', 'lecteur'],
    ]);
  });

  it('refuses to revoke the owner', async () => {
    expect(await basculerActivation(PROPRIETAIRE.id, 'Tresorier')).toEqual({
      ok: false, message: 'Le compte Propriétaire ne peut être ni révoqué ni réactivé.',
    });
    expect((await toutLire<Compte>(TABLE_COMPTES))[0]!.actif).toBe(true);
  });

  it('a new invitation goes first and keeps the older ones; verifying consumes it once', async () => {
    const r = await creerCollaborateur(saisie(), 'Tresorier', BASE, rapide);
    if (!r.ok) throw new Error(r.message);
    const n = await inviterCollaborateur(r.compte.id, BASE);
    if (!n.ok) throw new Error(n.message);
    const lues = await lireInvitations();
    expect(lues.ok && lues.invitations.map((i) => i.code)).toEqual([n.invitation.code, r.invitation.code]);
    const v = await validerCodeInvitation(n.invitation.code);
    expect(v.ok && v.message).toBe(
      `Invitation ${n.invitation.code} vérifiée et validée pour Awa Mbemba (awa). Ce collaborateur peut se connecter.`,
    );
    expect(await validerCodeInvitation(n.invitation.code)).toEqual({ ok: false, message: 'Cette invitation a déjà été utilisée.' });
    expect((await journal()).at(-1)).toEqual(['awa', 'INVITATION_VALIDEE', n.invitation.code, '15min_ok']);
  });
});
