// Collaborator accounts on the owner's device: creation with an invitation, new invitations,
// revocation and reactivation, manual verification of an invitation code.
import {
  ACTIONS_JOURNAL,
  ajouterEntreeJournal,
  CLE_INVITATIONS_EQUIPE,
  dansTransaction,
  descriptionErreur,
  enLecture,
  instantIso,
  nouvelUuid,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  TABLE_META,
  type TransactionLecture,
} from '../store';
import { estActif, MOTIF_PIN, ROLE_PROPRIETAIRE, type Compte } from './compte';
import { deriverHachage, genererSelHex } from './derivation';
import type { Role } from './droits';
import {
  ajouterInvitation,
  creerInvitation,
  verifierCodeInvitation,
  type InvitationEquipe,
} from './invitation';

export const MESSAGES_COLLABORATEUR = {
  saisieIncomplete:
    'Saisissez le nom complet, l\'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.',
  doublon: 'Cet identifiant existe déjà sur cet appareil.',
  enCours: 'Une création de collaborateur est déjà en cours.',
  roleRefuse: 'Choisissez le rôle du collaborateur : Gestionnaire, Opérateur ou Lecteur.',
  proprietaireIntouchable: 'Le compte Propriétaire ne peut être ni révoqué ni réactivé.',
  introuvable: 'Compte introuvable sur cet appareil.',
  inactif: 'Ce compte est révoqué : réactivez-le avant de l\'inviter.',
} as const;

export const ROLES_COLLABORATEUR: readonly { role: Exclude<Role, 'proprietaire'>; libelle: string }[] = [
  { role: 'gestionnaire', libelle: 'Gestionnaire (écriture + suppression + audit)' },
  { role: 'operateur', libelle: 'Opérateur (saisie, sans suppression)' },
  { role: 'lecteur', libelle: 'Lecteur (consultation seule)' },
];

export const LONGUEUR_MIN_MOT_DE_PASSE = 6;

export interface SaisieCollaborateur {
  nomComplet: string;
  identifiant: string;
  motDePasse: string;
  pin: string;
  role: Exclude<Role, 'proprietaire'>;
  telephone: string;
}

type Deriver = (texte: string, selHex: string) => Promise<string>;
export type Resultat<T> = ({ ok: true } & T) | { ok: false; message: string };

/** Accounts as stored: in primary-key order. */
export function lireComptes(): Promise<Resultat<{ comptes: Compte[] }>> {
  return attraper('Lecture des comptes impossible', () =>
    enLecture([TABLE_COMPTES], async (tx) => ({ comptes: (await tx.objectStore(TABLE_COMPTES).getAll()) as Compte[] })),
  );
}

function estInvitation(v: unknown): v is InvitationEquipe {
  if (v === null || typeof v !== 'object') return false;
  const i = v as Record<string, unknown>;
  return typeof i.code === 'string' && typeof i.expire_le === 'string' && typeof i.statut === 'string';
}

async function lireListe(tx: TransactionLecture): Promise<InvitationEquipe[]> {
  const ligne = (await tx.objectStore(TABLE_META).get(CLE_INVITATIONS_EQUIPE)) as { valeur?: unknown } | undefined;
  return Array.isArray(ligne?.valeur) ? ligne.valeur.filter(estInvitation) : [];
}

export function lireInvitations(): Promise<Resultat<{ invitations: InvitationEquipe[] }>> {
  return attraper('Lecture des invitations impossible', () =>
    enLecture([TABLE_META], async (tx) => ({ invitations: await lireListe(tx) })),
  );
}

async function attraper<T>(etape: string, travail: () => Promise<T>): Promise<Resultat<T>> {
  try {
    return { ok: true, ...(await travail()) };
  } catch (erreur) {
    if (erreur instanceof Refus) return { ok: false, message: erreur.message };
    return { ok: false, message: `${etape} : ${descriptionErreur(erreur)}.` };
  }
}

class Refus extends Error {}

export function validerSaisieCollaborateur(
  saisie: SaisieCollaborateur,
  comptes: readonly Compte[],
): { ok: true; identifiant: string } | { ok: false; message: string } {
  const identifiant = saisie.identifiant.trim().toLowerCase();
  if (
    saisie.nomComplet.trim() === '' ||
    identifiant === '' ||
    saisie.motDePasse.length < LONGUEUR_MIN_MOT_DE_PASSE ||
    !MOTIF_PIN.test(saisie.pin)
  ) {
    return { ok: false, message: MESSAGES_COLLABORATEUR.saisieIncomplete };
  }
  // The device has one owner: a collaborator takes one of the collaborator roles, whatever the form sent.
  if (!ROLES_COLLABORATEUR.some((r) => r.role === saisie.role)) {
    return { ok: false, message: MESSAGES_COLLABORATEUR.roleRefuse };
  }
  if (comptes.some((c) => String(c.identifiant).toLowerCase() === identifiant)) {
    return { ok: false, message: MESSAGES_COLLABORATEUR.doublon };
  }
  return { ok: true, identifiant };
}

let creationEnCours = false;

/**
 * Validates, derives PIN and password with one salt, then stores the account, its invitation and
 * AJOUT_COLLABORATEUR in one transaction that checks the identifier again: two quick submissions
 * never store the same identifier twice.
 */
export async function creerCollaborateur(
  saisie: SaisieCollaborateur,
  acteur: string,
  adresseBase: string,
  deriver: Deriver = deriverHachage,
): Promise<Resultat<{ compte: Compte; invitation: InvitationEquipe }>> {
  if (creationEnCours) return { ok: false, message: MESSAGES_COLLABORATEUR.enCours };
  creationEnCours = true;
  try {
    const lus = await lireComptes();
    if (!lus.ok) return lus;
    const valide = validerSaisieCollaborateur(saisie, lus.comptes);
    if (!valide.ok) return valide;
    const sel_hex = genererSelHex();
    const [pin_hash_hex, mot_de_passe_hash_hex] = await Promise.all([
      deriver(saisie.pin, sel_hex),
      deriver(saisie.motDePasse, sel_hex),
    ]);
    const compte: Compte = {
      id: nouvelUuid(),
      identifiant: valide.identifiant,
      nom_affiche: valide.identifiant,
      nom_complet: saisie.nomComplet.trim(),
      role: saisie.role,
      sel_hex,
      pin_hash_hex,
      mot_de_passe_hash_hex,
      actif: true,
      premier_acces: true,
      telephone_whatsapp: saisie.telephone.trim(),
      cree_le: instantIso(),
    };
    const invitation = creerInvitation(compte.id, compte.identifiant, compte.nom_complet, compte.telephone_whatsapp ?? '', adresseBase);
    return await attraper('Création du collaborateur impossible', () =>
      dansTransaction([TABLE_COMPTES, TABLE_META, TABLE_JOURNAL], async (tx) => {
        const tous = (await tx.objectStore(TABLE_COMPTES).getAll()) as Compte[];
        if (tous.some((c) => String(c.identifiant).toLowerCase() === compte.identifiant)) {
          throw new Refus(MESSAGES_COLLABORATEUR.doublon);
        }
        await tx.objectStore(TABLE_COMPTES).add(compte);
        const liste = ajouterInvitation(await lireListe(tx), invitation);
        await tx.objectStore(TABLE_META).put({ cle: CLE_INVITATIONS_EQUIPE, valeur: liste });
        await ajouterEntreeJournal(tx, acteur, ACTIONS_JOURNAL.AJOUT_COLLABORATEUR, compte.identifiant, String(compte.role));
        return { compte, invitation };
      }),
    );
  } catch (erreur) {
    return { ok: false, message: `Création du collaborateur impossible : ${descriptionErreur(erreur)}.` };
  } finally {
    creationEnCours = false;
  }
}

/** A fresh 15-minute invitation for an active collaborator; older ones stay as they are. */
export function inviterCollaborateur(idCompte: string, adresseBase: string): Promise<Resultat<{ invitation: InvitationEquipe }>> {
  return attraper("Création de l'invitation impossible", () =>
    dansTransaction([TABLE_COMPTES, TABLE_META], async (tx) => {
      const compte = (await tx.objectStore(TABLE_COMPTES).get(idCompte)) as Compte | undefined;
      if (!compte) throw new Refus(MESSAGES_COLLABORATEUR.introuvable);
      if (compte.role === ROLE_PROPRIETAIRE) throw new Refus(MESSAGES_COLLABORATEUR.proprietaireIntouchable);
      if (!estActif(compte)) throw new Refus(MESSAGES_COLLABORATEUR.inactif);
      const invitation = creerInvitation(compte.id, compte.identifiant, compte.nom_complet, compte.telephone_whatsapp ?? '', adresseBase);
      const liste = ajouterInvitation(await lireListe(tx), invitation);
      await tx.objectStore(TABLE_META).put({ cle: CLE_INVITATIONS_EQUIPE, valeur: liste });
      return { invitation };
    }),
  );
}

/** Revokes an active collaborator or reactivates a revoked one; credentials stay untouched. */
export function basculerActivation(idCompte: string, acteur: string): Promise<Resultat<{ compte: Compte }>> {
  return attraper('Modification du compte impossible', () =>
    dansTransaction([TABLE_COMPTES, TABLE_JOURNAL], async (tx) => {
      const avant = (await tx.objectStore(TABLE_COMPTES).get(idCompte)) as Compte | undefined;
      if (!avant) throw new Refus(MESSAGES_COLLABORATEUR.introuvable);
      if (avant.role === ROLE_PROPRIETAIRE) throw new Refus(MESSAGES_COLLABORATEUR.proprietaireIntouchable);
      const compte: Compte = { ...avant, actif: !estActif(avant) };
      await tx.objectStore(TABLE_COMPTES).put(compte);
      const action = compte.actif ? ACTIONS_JOURNAL.REACTIVATION_COLLAB : ACTIONS_JOURNAL.REVOCATION_COLLAB;
      await ajouterEntreeJournal(tx, acteur, action, compte.identifiant, String(compte.role));
      return { compte };
    }),
  );
}

export function messageActivation(compte: Compte): string {
  return compte.actif ? `Compte ${compte.identifiant} réactivé.` : `Accès de ${compte.identifiant} révoqué immédiatement.`;
}

/** Manual verification: consumes every entry with the code and journals INVITATION_VALIDEE. */
export function validerCodeInvitation(
  code: string,
  maintenant: () => Date = () => new Date(),
): Promise<Resultat<{ invitation: InvitationEquipe; message: string }>> {
  return attraper("Vérification de l'invitation impossible", () =>
    dansTransaction([TABLE_META, TABLE_JOURNAL], async (tx) => {
      const r = verifierCodeInvitation(await lireListe(tx), code, maintenant());
      if (!r.ok) throw new Refus(r.message);
      await tx.objectStore(TABLE_META).put({ cle: CLE_INVITATIONS_EQUIPE, valeur: r.liste });
      const inv = r.invitation;
      await ajouterEntreeJournal(tx, inv.identifiant, ACTIONS_JOURNAL.INVITATION_VALIDEE, inv.code, '15min_ok');
      return {
        invitation: inv,
        message: `Invitation ${inv.code} vérifiée et validée pour ${inv.nom_complet} (${inv.identifiant}). Ce collaborateur peut se connecter.`,
      };
    }),
  );
}

export function messageCreation(invitation: InvitationEquipe): string {
  return `Collaborateur créé (premier accès protégé). Invitation ${invitation.code} valable 15 minutes prête.`;
}

export function messageNouvelleInvitation(invitation: InvitationEquipe): string {
  return `Nouvelle invitation 15 minutes générée pour ${invitation.nom_complet} : code ${invitation.code}.`;
}
