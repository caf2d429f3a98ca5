// Team invitations: a 6-digit code and a join link, valid 15 minutes.
export type StatutInvitation = 'active' | 'consommee' | 'reservee' | 'expiree' | 'annulee';

export interface InvitationEquipe {
  code: string;
  collaborateur_id: string;
  identifiant: string;
  nom_complet: string;
  telephone_whatsapp: string;
  lien_local: string;
  cree_le: string;
  expire_le: string;
  expire_le_ms: number;
  statut: StatutInvitation | string;
}

export const DUREE_INVITATION_MS = 900_000;
export const MAX_INVITATIONS = 30;
export const CLE_META_INVITATIONS = 'invitations_equipe';
export const CHEMIN_REJOINDRE = '/rejoindre-equipe';
export const RESEAU_PAR_DEFAUT = "le réseau Wi-Fi de l'équipe";

export const MESSAGES_INVITATION = {
  annulee: 'Cette invitation a été annulée.',
  consommee: 'Cette invitation a déjà été utilisée.',
  expiree: 'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
} as const;

/** The join address on a base address (trailing slashes dropped). */
export function lienInvitation(adresseBase: string, code: string): string {
  return `${adresseBase.replace(/\/+$/, '')}${CHEMIN_REJOINDRE}?invite=${code}`;
}

/** A 32-bit value from the cryptographic source, modulo 10^6, padded to six digits. */
export function genererCodeInvitation(tirage: () => number = tirer32Bits): string {
  return String(tirage() % 1_000_000).padStart(6, '0');
}

function tirer32Bits(): number {
  return crypto.getRandomValues(new Uint32Array(1))[0]!;
}

export function creerInvitation(
  collaborateur_id: string,
  identifiant: string,
  nom_complet: string,
  telephone_whatsapp: string,
  adresseBase: string,
  maintenant: Date = new Date(),
  code: string = genererCodeInvitation(),
): InvitationEquipe {
  const expireMs = maintenant.getTime() + DUREE_INVITATION_MS;
  return {
    code,
    collaborateur_id,
    identifiant,
    nom_complet,
    telephone_whatsapp,
    lien_local: lienInvitation(adresseBase, code),
    cree_le: maintenant.toISOString(),
    expire_le: new Date(expireMs).toISOString(),
    expire_le_ms: expireMs,
    statut: 'active',
  };
}

/** Newest first, the oldest pushed out past the limit. */
export function ajouterInvitation(liste: readonly InvitationEquipe[], nouvelle: InvitationEquipe): InvitationEquipe[] {
  return [nouvelle, ...liste].slice(0, MAX_INVITATIONS);
}

export type ResultatValidationInvitation = { valide: true } | { valide: false; raison: string };

function expirationMs(invitation: InvitationEquipe): number {
  const lue = Date.parse(invitation.expire_le);
  return Number.isFinite(lue) ? lue : invitation.expire_le_ms;
}

export function validerInvitation(
  invitation: InvitationEquipe,
  code: string,
  maintenant: Date = new Date(),
): ResultatValidationInvitation {
  if (invitation.code !== code) return { valide: false, raison: MESSAGES_VERIFICATION.introuvable };
  if (invitation.statut === 'annulee') return { valide: false, raison: MESSAGES_INVITATION.annulee };
  if (invitation.statut === 'consommee') return { valide: false, raison: MESSAGES_INVITATION.consommee };
  if (maintenant.getTime() > expirationMs(invitation)) return { valide: false, raison: MESSAGES_INVITATION.expiree };
  return { valide: true };
}

export const MESSAGES_VERIFICATION = {
  format: "Saisissez le code d'invitation à 6 chiffres.",
  introuvable: 'Aucun code d\'invitation correspondant trouvé sur cet appareil maître.',
} as const;

export type ResultatVerification =
  | { ok: true; invitation: InvitationEquipe; liste: InvitationEquipe[] }
  | { ok: false; message: string };

/** Manual check on the owner's device: the newest invitation with the code decides. */
export function verifierCodeInvitation(
  liste: readonly InvitationEquipe[],
  code: string,
  maintenant: Date = new Date(),
): ResultatVerification {
  if (!/^[0-9]{6}$/.test(code)) return { ok: false, message: MESSAGES_VERIFICATION.format };
  const invitation = liste.find((i) => i.code === code);
  if (!invitation) return { ok: false, message: MESSAGES_VERIFICATION.introuvable };
  const r = validerInvitation(invitation, code, maintenant);
  if (!r.valide) return { ok: false, message: r.raison };
  return {
    ok: true,
    invitation,
    liste: liste.map((i) => (i.code === code ? { ...i, statut: 'consommee' } : i)),
  };
}

function heureLocale(iso: string): string {
  const d = new Date(iso);
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

export function messageInvitation(
  application: string,
  invitation: InvitationEquipe,
  reseau: string,
  proprietaire: string,
): string {
  const nomReseau = reseau.trim() === '' ? RESEAU_PAR_DEFAUT : reseau;
  return [
    "*KOVALI | Invitation à rejoindre l'équipe*",
    '',
    `Bonjour *${invitation.nom_complet}*,`,
    '',
    `Votre accès collaborateur à *${application}* est prêt.`,
    '',
    "*1. Rejoignez le Wi-Fi de l'équipe*",
    `Connectez votre appareil à ${nomReseau}. L'appareil maître doit être allumé et le partage local actif.`,
    '',
    '*2. Ouvrez votre invitation*',
    invitation.lien_local,
    `Code d'invitation : *${invitation.code}*`,
    `Valable jusqu'à *${heureLocale(invitation.expire_le)}*, soit 15 minutes après sa génération.`,
    '',
    '*3. Connectez-vous à votre compte*',
    `Sur « Rejoindre l'équipe », saisissez le code d'invitation. Sur « Connexion collaborateur », utilisez votre identifiant *${invitation.identifiant}*, votre mot de passe et votre PIN personnel à six chiffres.`,
    '',
    `Si votre invitation a expiré, demandez-en une nouvelle à ${proprietaire}.`,
  ].join('\n');
}
