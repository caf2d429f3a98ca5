import { describe, expect, it } from 'vitest';
import {
  ajouterInvitation,
  creerInvitation,
  genererCodeInvitation,
  messageInvitation,
  verifierCodeInvitation,
  type InvitationEquipe,
} from './invitation';

const EMISE = new Date('2026-03-02T09:00:00.000Z');
const inviter = (code: string, base = 'http://192.168.1.5:47820//') =>
  creerInvitation('c1', 'awa', 'Awa Mbemba', '+242 06 000', base, EMISE, code);

describe('genererCodeInvitation', () => {
  it.each([
    [0, '000000'],
    [42, '000042'],
    [99_999, '099999'],
    [1_000_000, '000000'],
    [4_294_967_295, '967295'],
  ])('the 32-bit draw %i gives %s', (tirage, code) => {
    expect(genererCodeInvitation(() => tirage)).toBe(code);
  });

  it('draws from the cryptographic source: always six digits, not always the same', () => {
    const codes = new Set(Array.from({ length: 50 }, () => genererCodeInvitation()));
    for (const c of codes) expect(c).toMatch(/^[0-9]{6}$/);
    expect(codes.size).toBeGreaterThan(40);
  });
});

describe('creerInvitation', () => {
  it('builds the link without trailing slashes and expires 15 minutes after issue', () => {
    const inv = inviter('012345');
    expect(inv.lien_local).toBe('http://192.168.1.5:47820/rejoindre-equipe?invite=012345');
    expect(inv.cree_le).toBe('2026-03-02T09:00:00.000Z');
    expect(inv.expire_le).toBe('2026-03-02T09:15:00.000Z');
    expect(inv.expire_le_ms).toBe(Date.parse('2026-03-02T09:15:00.000Z'));
    expect(inv.statut).toBe('active');
  });

  it('keeps the 30 newest: the 31st pushes the oldest out', () => {
    let liste: InvitationEquipe[] = [];
    for (let i = 0; i < 31; i++) liste = ajouterInvitation(liste, inviter(String(i).padStart(6, '0')));
    expect(liste).toHaveLength(30);
    expect(liste[0]!.code).toBe('000030');
    expect(liste.at(-1)!.code).toBe('000001');
  });
});

describe('verifierCodeInvitation', () => {
  const apres = (ms: number) => new Date(EMISE.getTime() + ms);
  const cas: [string, InvitationEquipe[], string, Date, string | null][] = [
    ['five digits', [inviter('123456')], '12345', apres(0), "Saisissez le code d'invitation à 6 chiffres."],
    ['unknown code', [inviter('123456')], '654321', apres(0), "Aucun code d'invitation correspondant trouvé sur cet appareil maître."],
    ['exactly 15 minutes', [inviter('123456')], '123456', apres(900_000), null],
    ['15 minutes and 1 second', [inviter('123456')], '123456', apres(901_000),
      'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.'],
    ['cancelled', [{ ...inviter('123456'), statut: 'annulee' }], '123456', apres(0), 'Cette invitation a été annulée.'],
    ['reserved by a phone', [{ ...inviter('123456'), statut: 'reservee' }], '123456', apres(0), null],
    ['expired status but still in time', [{ ...inviter('123456'), statut: 'expiree' }], '123456', apres(0), null],
    // The newest entry with the code decides, not an older consumed one.
    ['newest first', [inviter('123456'), { ...inviter('123456'), statut: 'consommee' }], '123456', apres(0), null],
  ];
  it.each(cas)('%s', (_nom, liste, code, maintenant, message) => {
    const r = verifierCodeInvitation(liste, code, maintenant);
    if (message === null) expect(r.ok).toBe(true);
    else expect(r).toEqual({ ok: false, message });
  });

  it('consumes every entry with the code, so a second check says it was used', () => {
    const liste = [inviter('111111'), inviter('222222'), inviter('111111')];
    const r = verifierCodeInvitation(liste, '111111', EMISE);
    if (!r.ok) throw new Error(r.message);
    expect(r.liste.map((i) => i.statut)).toEqual(['consommee', 'active', 'consommee']);
    expect(verifierCodeInvitation(r.liste, '111111', EMISE)).toEqual({
      ok: false,
      message: 'Cette invitation a déjà été utilisée.',
    });
  });
});

describe('messageInvitation', () => {
  it('writes the 18 lines with the local expiry time', () => {
    const inv = creerInvitation('c1', 'awa', 'Awa Mbemba', '', 'http://10.0.0.2:47820', new Date(2026, 2, 2, 14, 7, 30), '004211');
    const lignes = messageInvitation('KOVALI Moziba Pro', inv, 'Boutique', 'Mama Tresor').split('\n');
    expect(lignes).toEqual([
      "*KOVALI | Invitation à rejoindre l'équipe*",
      '',
      'Bonjour *Awa Mbemba*,',
      '',
      'Votre accès collaborateur à *KOVALI Moziba Pro* est prêt.',
      '',
      "*1. Rejoignez le Wi-Fi de l'équipe*",
      "Connectez votre appareil à Boutique. L'appareil maître doit être allumé et le partage local actif.",
      '',
      '*2. Ouvrez votre invitation*',
      'http://10.0.0.2:47820/rejoindre-equipe?invite=004211',
      "Code d'invitation : *004211*",
      "Valable jusqu'à *14:22*, soit 15 minutes après sa génération.",
      '',
      '*3. Connectez-vous à votre compte*',
      "Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *awa*, votre mot de passe et votre PIN personnel à six chiffres.",
      '',
      'Si votre invitation a expiré, demandez-en une nouvelle à Mama Tresor.',
    ]);
  });

  it('names the default network when the Wi-Fi name is empty', () => {
    const ligne8 = messageInvitation('App', inviter('000001'), '  ', 'X').split('\n')[7];
    expect(ligne8).toBe(
      "Connectez votre appareil à le réseau Wi-Fi de l'équipe. L'appareil maître doit être allumé et le partage local actif.",
    );
  });
});
