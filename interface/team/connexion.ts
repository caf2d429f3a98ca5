// Joining the team with an invitation code and signing a collaborator in from a phone. The PIN and
// passwords never leave the phone: only their derivations with the account's salt are sent.
import { MOTIF_PIN } from '../access/compte';
import { deriverHachage, genererSelHex } from '../access/derivation';
import { estObjet, texte, type ClientHttpEquipe } from './protocole';

export const MESSAGES_REJOINDRE = {
  codeInvalide: "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.",
  codeRefuse: "Code d'invitation refusé par l'appareil maître.",
  joindreImpossible: "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.",
  identifiantVide: 'Saisissez votre identifiant collaborateur.',
  pinInvalide: 'Saisissez votre code PIN à 6 chiffres.',
  compteIntrouvable: "Compte collaborateur introuvable sur l'appareil maître.",
  premierAcces:
    'Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.',
  motDePasseVide: 'Saisissez votre mot de passe.',
  nouveauMdpCourt: 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.',
  confirmationMdp: 'La confirmation du nouveau mot de passe ne correspond pas.',
  mdpIdentique: 'Choisissez un mot de passe différent du mot de passe initial.',
  nouveauPinInvalide: 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.',
  confirmationPin: 'La confirmation du nouveau PIN ne correspond pas.',
  pinIdentique: 'Choisissez un PIN personnel différent du PIN initial.',
  connexionRefusee: "Connexion refusée par l'appareil maître.",
  communication: "Erreur de communication avec l'appareil maître sur le Wi-Fi local.",
} as const;

export const LONGUEUR_MIN_MOT_DE_PASSE = 6;

/** What the phone knows of the account it signs in to, from a validated invitation or a salt request. */
export interface CompteConnu {
  readonly identifiant: string;
  readonly nom: string;
  /** Null until the server gave it. */
  readonly sel: string | null;
  readonly aMotDePasse: boolean;
  readonly premierAcces: boolean;
  /** The invitation code the server accepted, else empty. */
  readonly codeValide: string;
}

/** "Connexion directe" assumes an account with a password, not at first access. */
export const COMPTE_INCONNU: CompteConnu = Object.freeze({
  identifiant: '',
  nom: '',
  sel: null,
  aMotDePasse: true,
  premierAcces: false,
  codeValide: '',
});

export type ResultatRejoindre = { ok: true; connu: CompteConnu; info: string } | { ok: false; message: string };

export function messageInvitationValidee(nom: string, premierAcces: boolean): string {
  return premierAcces
    ? `Invitation validée pour ${nom}. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.`
    : `Invitation validée pour ${nom}. Saisissez vos identifiants.`;
}

export async function rejoindreEquipe(http: ClientHttpEquipe, saisie: string, deviceLabel: string): Promise<ResultatRejoindre> {
  const code = saisie.trim();
  if (!MOTIF_PIN.test(code)) return { ok: false, message: MESSAGES_REJOINDRE.codeInvalide };
  const r = await http.rejoindre(code, deviceLabel);
  if (r.type === 'injoignable') return { ok: false, message: MESSAGES_REJOINDRE.joindreImpossible };
  const c = estObjet(r.corps) ? r.corps : {};
  if (c.ok !== true || texte(c.identifiant) === '' || typeof c.sel_hex !== 'string') {
    return { ok: false, message: texte(c.erreur) || MESSAGES_REJOINDRE.codeRefuse };
  }
  const identifiant = texte(c.identifiant);
  const nom = texte(c.nom_complet) || identifiant;
  const connu: CompteConnu = {
    identifiant,
    nom,
    sel: c.sel_hex,
    aMotDePasse: c.a_mot_de_passe === true,
    premierAcces: c.premier_acces === true,
    codeValide: code,
  };
  return { ok: true, connu, info: messageInvitationValidee(nom, connu.premierAcces) };
}

export interface SaisieConnexion {
  readonly identifiant: string;
  readonly motDePasse: string;
  readonly pin: string;
  readonly nouveauMdp: string;
  readonly confirmationMdp: string;
  readonly nouveauPin: string;
  readonly confirmationPin: string;
}

/** The first-access checks, in their order; null when the personalisation is acceptable. */
export function verifierPersonnalisation(saisie: SaisieConnexion, aMotDePasse: boolean): string | null {
  if (saisie.nouveauMdp.length < LONGUEUR_MIN_MOT_DE_PASSE) return MESSAGES_REJOINDRE.nouveauMdpCourt;
  if (saisie.confirmationMdp !== saisie.nouveauMdp) return MESSAGES_REJOINDRE.confirmationMdp;
  if (aMotDePasse && saisie.nouveauMdp === saisie.motDePasse) return MESSAGES_REJOINDRE.mdpIdentique;
  if (!MOTIF_PIN.test(saisie.nouveauPin)) return MESSAGES_REJOINDRE.nouveauPinInvalide;
  if (saisie.confirmationPin !== saisie.nouveauPin) return MESSAGES_REJOINDRE.confirmationPin;
  if (saisie.nouveauPin === saisie.pin) return MESSAGES_REJOINDRE.pinIdentique;
  return null;
}

export interface OutilsConnexion {
  readonly deriver?: (texte: string, selHex: string) => Promise<string>;
  readonly genererSel?: () => string;
  readonly deviceLabel: string;
  /** Called once the checks passed, before the slow derivations. */
  readonly avantDerivation?: () => void;
}

export type ResultatConnexion =
  | { type: 'ok'; token: string; compte: Record<string, unknown>; structure: unknown }
  /** `connu` carries what a salt request taught, even when the attempt stops. */
  | { type: 'erreur'; message: string; connu: CompteConnu };

export async function connecterCollaborateur(
  http: ClientHttpEquipe,
  connuAvant: CompteConnu,
  saisie: SaisieConnexion,
  { deriver = deriverHachage, genererSel = genererSelHex, deviceLabel, avantDerivation }: OutilsConnexion,
): Promise<ResultatConnexion> {
  let connu = connuAvant;
  const erreur = (message: string): ResultatConnexion => ({ type: 'erreur', message, connu });
  const identifiant = saisie.identifiant.trim().toLowerCase();
  if (identifiant === '') return erreur(MESSAGES_REJOINDRE.identifiantVide);
  if (!MOTIF_PIN.test(saisie.pin)) return erreur(MESSAGES_REJOINDRE.pinInvalide);

  if (connu.sel === null) {
    const r = await http.sel(identifiant);
    if (r.type === 'injoignable') return erreur(MESSAGES_REJOINDRE.communication);
    const c = estObjet(r.corps) ? r.corps : {};
    if (c.ok !== true || typeof c.sel_hex !== 'string') {
      return erreur(texte(c.erreur) || MESSAGES_REJOINDRE.compteIntrouvable);
    }
    connu = { ...connu, identifiant, sel: c.sel_hex, aMotDePasse: c.a_mot_de_passe === true, premierAcces: c.premier_acces === true };
    if (connu.premierAcces && (saisie.nouveauMdp === '' || saisie.nouveauPin === '')) return erreur(MESSAGES_REJOINDRE.premierAcces);
  }
  const sel = connu.sel ?? '';
  if (connu.aMotDePasse && saisie.motDePasse === '') return erreur(MESSAGES_REJOINDRE.motDePasseVide);
  if (connu.premierAcces) {
    const refus = verifierPersonnalisation(saisie, connu.aMotDePasse);
    if (refus) return erreur(refus);
  }

  avantDerivation?.();
  let corps: Record<string, string>;
  try {
    const nouveauSel = connu.premierAcces ? genererSel() : '';
    const [pinHash, mdpHash, nouveauPinHash, nouveauMdpHash] = await Promise.all([
      deriver(saisie.pin, sel),
      connu.aMotDePasse ? deriver(saisie.motDePasse, sel) : Promise.resolve(''),
      connu.premierAcces ? deriver(saisie.nouveauPin, nouveauSel) : Promise.resolve(''),
      connu.premierAcces ? deriver(saisie.nouveauMdp, nouveauSel) : Promise.resolve(''),
    ]);
    corps = {
      identifiant,
      pin_hash_hex: pinHash,
      mot_de_passe_hash_hex: mdpHash,
      code_invite: connu.codeValide,
      nouveau_sel_hex: nouveauSel,
      nouveau_pin_hash_hex: nouveauPinHash,
      nouveau_mdp_hash_hex: nouveauMdpHash,
      device_label: deviceLabel,
    };
  } catch {
    // A salt that is not hexadecimal, or a derivation worker that died.
    return erreur(MESSAGES_REJOINDRE.connexionRefusee);
  }
  const r = await http.connexion(corps);
  if (r.type === 'injoignable') return erreur(MESSAGES_REJOINDRE.communication);
  const c = estObjet(r.corps) ? r.corps : {};
  if (c.ok !== true || texte(c.token) === '' || !estObjet(c.compte)) {
    return erreur(texte(c.erreur) || MESSAGES_REJOINDRE.connexionRefusee);
  }
  return { type: 'ok', token: texte(c.token), compte: c.compte, structure: c.structure };
}
