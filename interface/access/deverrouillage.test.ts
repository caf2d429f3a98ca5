import { describe, expect, it } from 'vitest';
import type { Compte } from './compte';
import { deriverHachage } from './derivation';
import { etatSaisiePin, identifiantInitial, verifierDeverrouillage } from './deverrouillage';
import { decisionDemarrage } from './session';

const SEL = '00112233445566778899aabbccddeeff';
// Few iterations here: the rule under test is the order of the checks, not the cost.
const deriver = (t: string, s: string) => deriverHachage(t, s, 3);

async function compte(id: string, identifiant: string, pin: string, actif = true, role = 'operateur'): Promise<Compte> {
  return {
    id, identifiant, nom_affiche: identifiant, nom_complet: identifiant, role, sel_hex: SEL,
    pin_hash_hex: await deriver(pin, SEL), actif, cree_le: '2026-01-01T00:00:00.000Z',
  };
}

describe('verifierDeverrouillage', () => {
  it.each([
    ['empty account field', '   ', '123456', 'Sélectionnez ou saisissez votre identifiant.', false, false],
    ['PIN of five digits', 'tresorier', '12345', 'Saisissez votre code PIN personnel à 6 chiffres.', false, false],
    ['PIN with a letter', 'tresorier', '12345a', 'Saisissez votre code PIN personnel à 6 chiffres.', false, false],
    ['unknown account', 'inconnu', '123456', 'Identifiant introuvable sur cet appareil.', false, false],
    // Revoked even with its right PIN, and before any derivation.
    ['revoked collaborator', 'awa', '222222', 'Ce compte a été révoqué par le Propriétaire.', false, false],
    ['wrong PIN', 'tresorier', '654321', 'Code PIN incorrect. Veuillez réessayer.', true, true],
  ])('%s', async (_cas, saisie, pin, message, viderPin, derive) => {
    const comptes = [await compte('1', 'Tresorier', '123456', true, 'proprietaire'), await compte('2', 'awa', '222222', false)];
    let derivations = 0;
    const r = await verifierDeverrouillage(comptes, saisie, pin, { deriver, avantDerivation: () => derivations++ });
    expect(r).toEqual({ ok: false, message, viderPin });
    expect(derivations).toBe(derive ? 1 : 0);
  });

  it.each(['tresorier', '  TRESORIER ', 'Tresorier'])('the owner stored as "Tresorier" unlocks as %j', async (saisie) => {
    const comptes = [await compte('1', 'Tresorier', '000000', true, 'proprietaire')];
    const r = await verifierDeverrouillage(comptes, saisie, '000000', { deriver });
    expect(r.ok && r.compte.id).toBe('1');
  });
});

describe('decisionDemarrage', () => {
  it('first run without accounts, reopens an active session, otherwise locks with the start-up reason', async () => {
    const actif = await compte('a', 'owner', '111111', true, 'proprietaire');
    const revoque = await compte('b', 'awa', '111111', false);
    const verrouille = {
      etat: 'verrouille',
      raison: 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.',
    };
    expect(decisionDemarrage([], 'a')).toEqual({ etat: 'premier-demarrage' });
    expect(decisionDemarrage([actif, revoque], 'a')).toEqual({ etat: 'ouvert', compte: actif });
    expect(decisionDemarrage([actif, revoque], 'b')).toEqual(verrouille);
    expect(decisionDemarrage([actif], 'inconnu')).toEqual(verrouille);
    expect(decisionDemarrage([actif], null)).toEqual(verrouille);
  });
});

describe('lock screen helpers', () => {
  it('prefills the first active account, else the first account', async () => {
    const revoque = await compte('1', 'awa', '1', false);
    const actif = await compte('2', 'zoe', '1');
    expect(identifiantInitial([revoque, actif])).toBe('zoe');
    expect(identifiantInitial([revoque])).toBe('awa');
    expect(identifiantInitial([])).toBe('');
  });

  it.each([
    ['', false, 'Saisissez vos 6 chiffres'],
    ['123', false, '3 / 6 chiffres saisis'],
    ['123456', false, 'PIN complet — prêt à déverrouiller'],
    ['123456', true, 'Vérification sécurisée…'],
  ])('status for %j busy=%s', (pin, occupe, texte) => {
    expect(etatSaisiePin(pin, occupe)).toBe(texte);
  });
});
