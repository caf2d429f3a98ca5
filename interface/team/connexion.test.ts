import { describe, expect, it } from 'vitest';
import { COMPTE_INCONNU, MESSAGES_REJOINDRE, connecterCollaborateur, rejoindreEquipe, type CompteConnu, type SaisieConnexion } from './connexion';
import { ClientHttpEquipe, type Interroger } from './protocole';

interface Appel {
  chemin: string;
  corps: Record<string, unknown>;
}

/** Answers by path; records every request so a test can tell none was sent. */
function serveur(reponses: Record<string, [number, unknown]>) {
  const appels: Appel[] = [];
  const interroger: Interroger = async (adresse, init) => {
    const chemin = adresse.split('?')[0]!;
    appels.push({ chemin: adresse, corps: typeof init.body === 'string' ? JSON.parse(init.body) : {} });
    const r = reponses[chemin];
    if (!r) throw new TypeError('Failed to fetch');
    return new Response(JSON.stringify(r[1]), { status: r[0] });
  };
  return { http: new ClientHttpEquipe(interroger), appels };
}

const saisie = (partiel: Partial<SaisieConnexion> = {}): SaisieConnexion => ({
  identifiant: 'awa',
  motDePasse: 'initial',
  pin: '111111',
  nouveauMdp: '',
  confirmationMdp: '',
  nouveauPin: '',
  confirmationPin: '',
  ...partiel,
});
const deriver = async (texte: string, sel: string) => `h(${texte},${sel})`;
const outils = { deriver, genererSel: () => 'neuf', deviceLabel: 'Ordinateur Mac' };
const INVITE: CompteConnu = { identifiant: 'awa', nom: 'Awa', sel: 'ab', aMotDePasse: true, premierAcces: true, codeValide: '012345' };

describe('joining with an invitation code', () => {
  it('refuses a code that is not six digits before any request', async () => {
    const s = serveur({});
    expect(await rejoindreEquipe(s.http, '12345', 'x')).toEqual({ ok: false, message: MESSAGES_REJOINDRE.codeInvalide });
    expect(s.appels).toEqual([]);
  });

  it('keeps what the server said of the account and the validated code', async () => {
    const s = serveur({ '/api/wifi/rejoindre': [200, { ok: true, identifiant: 'awa', nom_complet: '', sel_hex: 'ab', a_mot_de_passe: true, premier_acces: true }] });
    expect(await rejoindreEquipe(s.http, ' 012345 ', 'Ordinateur Mac')).toEqual({
      ok: true,
      connu: { ...INVITE, nom: 'awa' },
      info: 'Invitation validée pour awa. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.',
    });
    expect(s.appels[0]!.corps).toEqual({ code: '012345', device_label: 'Ordinateur Mac' });
  });

  it.each([
    ['server refusal', { '/api/wifi/rejoindre': [400, { ok: false, erreur: 'Cette invitation a déjà été utilisée.' }] }, 'Cette invitation a déjà été utilisée.'],
    ['answer without salt', { '/api/wifi/rejoindre': [200, { ok: true, identifiant: 'awa' }] }, MESSAGES_REJOINDRE.codeRefuse],
    ['no answer', {}, MESSAGES_REJOINDRE.joindreImpossible],
  ] as const)('%s', async (_cas, reponses, message) => {
    expect(await rejoindreEquipe(serveur(reponses as Record<string, [number, unknown]>).http, '012345', 'x')).toEqual({ ok: false, message });
  });
});

describe('signing a collaborator in', () => {
  it('first access found by the salt request, with only identifier and PIN typed: asks for the personalisation', async () => {
    const s = serveur({ '/api/wifi/salt': [200, { ok: true, sel_hex: 'ab', a_mot_de_passe: true, premier_acces: true }] });
    const r = await connecterCollaborateur(s.http, COMPTE_INCONNU, saisie({ identifiant: ' AWA ', motDePasse: '' }), outils);
    expect(r).toEqual({ type: 'erreur', message: MESSAGES_REJOINDRE.premierAcces, connu: expect.objectContaining({ sel: 'ab', premierAcces: true, identifiant: 'awa' }) });
    expect(s.appels.map((a) => a.chemin)).toEqual(['/api/wifi/salt?identifiant=awa']);
  });

  it.each([
    [{ identifiant: '  ' }, MESSAGES_REJOINDRE.identifiantVide],
    [{ pin: '12345' }, MESSAGES_REJOINDRE.pinInvalide],
    [{ motDePasse: '' }, MESSAGES_REJOINDRE.motDePasseVide],
    [{ nouveauMdp: 'court', confirmationMdp: 'court' }, MESSAGES_REJOINDRE.nouveauMdpCourt],
    [{ nouveauMdp: 'nouveau1', confirmationMdp: 'nouveau2' }, MESSAGES_REJOINDRE.confirmationMdp],
    [{ nouveauMdp: 'initial', confirmationMdp: 'initial' }, MESSAGES_REJOINDRE.mdpIdentique],
    [{ nouveauMdp: 'nouveau1', confirmationMdp: 'nouveau1', nouveauPin: '12a456' }, MESSAGES_REJOINDRE.nouveauPinInvalide],
    [{ nouveauMdp: 'nouveau1', confirmationMdp: 'nouveau1', nouveauPin: '222222', confirmationPin: '222223' }, MESSAGES_REJOINDRE.confirmationPin],
    [{ nouveauMdp: 'nouveau1', confirmationMdp: 'nouveau1', nouveauPin: '111111', confirmationPin: '111111' }, MESSAGES_REJOINDRE.pinIdentique],
  ] as const)('invited at first access, %o → refused before any request', async (partiel, message) => {
    const s = serveur({});
    const r = await connecterCollaborateur(s.http, INVITE, saisie(partiel), outils);
    expect(r).toMatchObject({ type: 'erreur', message });
    expect(s.appels).toEqual([]);
  });

  it('first access sends the old derivations, the new salt with the new ones, and the code', async () => {
    const compte = { id: 'c1', identifiant: 'awa', nom_complet: 'Awa', role: 'operateur' };
    const s = serveur({ '/api/wifi/login': [200, { ok: true, token: 't0k', compte, structure: { nomOrganisme: 'Tontine' } }] });
    const r = await connecterCollaborateur(s.http, INVITE, saisie({ nouveauMdp: 'nouveau1', confirmationMdp: 'nouveau1', nouveauPin: '222222', confirmationPin: '222222' }), outils);
    expect(r).toEqual({ type: 'ok', token: 't0k', compte, structure: { nomOrganisme: 'Tontine' } });
    expect(s.appels[0]!.corps).toEqual({
      identifiant: 'awa',
      pin_hash_hex: 'h(111111,ab)',
      mot_de_passe_hash_hex: 'h(initial,ab)',
      code_invite: '012345',
      nouveau_sel_hex: 'neuf',
      nouveau_pin_hash_hex: 'h(222222,neuf)',
      nouveau_mdp_hash_hex: 'h(nouveau1,neuf)',
      device_label: 'Ordinateur Mac',
    });
  });

  it.each([
    ['wrong PIN', { '/api/wifi/login': [401, { ok: false, erreur: 'Code PIN incorrect.' }] }, 'Code PIN incorrect.'],
    ['token without account', { '/api/wifi/login': [200, { ok: true, token: 't' }] }, MESSAGES_REJOINDRE.connexionRefusee],
    ['no answer', {}, MESSAGES_REJOINDRE.communication],
  ] as const)('an account without password and not at first access: %s', async (_cas, reponses, message) => {
    const s = serveur(reponses as Record<string, [number, unknown]>);
    const connu = { ...INVITE, aMotDePasse: false, premierAcces: false };
    expect(await connecterCollaborateur(s.http, connu, saisie({ motDePasse: '' }), outils)).toMatchObject({ type: 'erreur', message });
    if (s.appels.length) expect(s.appels[0]!.corps).toMatchObject({ mot_de_passe_hash_hex: '', nouveau_sel_hex: '', nouveau_pin_hash_hex: '' });
  });

  it('an unknown identifier gives the server message', async () => {
    const s = serveur({ '/api/wifi/salt': [404, { ok: false, erreur: "Identifiant collaborateur introuvable sur l'appareil maître." }] });
    expect(await connecterCollaborateur(s.http, COMPTE_INCONNU, saisie(), outils)).toMatchObject({
      type: 'erreur',
      message: "Identifiant collaborateur introuvable sur l'appareil maître.",
    });
  });
});
