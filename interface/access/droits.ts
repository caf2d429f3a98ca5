// Roles and the five rights that decide which screens and actions the interface offers.

export type Role = 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur';

export interface DroitsRole {
  readonly peutEcrire: boolean;
  readonly peutSupprimer: boolean;
  readonly peutGererEquipe: boolean;
  readonly peutGererParametres: boolean;
  readonly peutVoirAudit: boolean;
}

const DROITS: Readonly<Record<Role, DroitsRole>> = Object.freeze({
  proprietaire: Object.freeze({
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: true,
    peutGererParametres: true,
    peutVoirAudit: true,
  }),
  gestionnaire: Object.freeze({
    peutEcrire: true,
    peutSupprimer: true,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: true,
  }),
  operateur: Object.freeze({
    peutEcrire: true,
    peutSupprimer: false,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: false,
  }),
  lecteur: Object.freeze({
    peutEcrire: false,
    peutSupprimer: false,
    peutGererEquipe: false,
    peutGererParametres: false,
    peutVoirAudit: false,
  }),
});

const LIBELLES: Readonly<Record<Role, string>> = {
  proprietaire: 'Propriétaire',
  gestionnaire: 'Gestionnaire',
  operateur: 'Opérateur',
  lecteur: 'Lecteur',
};

/** Any value that is not a known role reads as a reader: an unknown role never gains a right. */
export function roleConnu(role: unknown): Role {
  return typeof role === 'string' && Object.prototype.hasOwnProperty.call(DROITS, role) ? (role as Role) : 'lecteur';
}

export function droitsDuRole(role: unknown): DroitsRole {
  return DROITS[roleConnu(role)];
}

export function libelleRole(role: unknown): string {
  return LIBELLES[roleConnu(role)];
}

/** What the module workspace says when an action needs a right the role lacks. */
export const REFUS = Object.freeze({
  creation: "Rôle Lecteur : la création d'enregistrements n'est pas autorisée.",
  modification: "Rôle Lecteur : la modification n'est pas autorisée.",
  enregistrement: 'Rôle Lecteur : enregistrement refusé (lecture seule).',
  importCsv: 'Rôle Lecteur : import CSV refusé.',
  suppression: "Votre rôle ne permet pas la suppression d'enregistrements.",
});
