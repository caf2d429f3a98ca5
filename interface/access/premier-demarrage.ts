// First start of the owner's device: validation, the organisation profile and the draft of the form.
import { mentionsPays, type Pays } from '../profil/pays';
import type { Structure } from '../profil/structure';
import { MOTIF_PIN } from './compte';
import { stockageLocal } from '../host/stockage';

export const MESSAGES_PREMIER_DEMARRAGE = {
  identifiantVide: "L'identifiant Propriétaire est obligatoire.",
  pinInvalide: 'Le code PIN doit comporter exactement 6 chiffres.',
} as const;

export const CLE_BROUILLON = 'kovali-assistant-draft-v1';

/** The organisation profile written at first run: the profile without its pictures. */
export type StructureInitiale = Omit<Structure, 'logoDataUrl' | 'signatureDataUrl' | 'cachetDataUrl'>;

export interface BrouillonPremierDemarrage {
  etape: 1 | 2;
  identifiant: string;
  nomOrganisme: string;
  paysCode: string;
  villeSignature: string;
  signataireNom: string;
  signataireFonction: string;
}

export const BROUILLON_INITIAL: BrouillonPremierDemarrage = {
  etape: 1,
  identifiant: 'proprietaire',
  nomOrganisme: '',
  paysCode: 'CG',
  villeSignature: 'Brazzaville',
  signataireNom: '',
  signataireFonction: 'Le Directeur',
};

export type ResultatValidation = { ok: true } | { ok: false; message: string };

export function validerPremierDemarrage(identifiant: string, pin: string): ResultatValidation {
  if (identifiant.trim() === '') return { ok: false, message: MESSAGES_PREMIER_DEMARRAGE.identifiantVide };
  if (!MOTIF_PIN.test(pin)) return { ok: false, message: MESSAGES_PREMIER_DEMARRAGE.pinInvalide };
  return { ok: true };
}

const ouDefaut = (valeur: string, defaut: string) => (valeur.trim() === '' ? defaut : valeur.trim());

export function construireStructure(saisie: BrouillonPremierDemarrage, pays: Pays): StructureInitiale {
  return {
    nomOrganisme: ouDefaut(saisie.nomOrganisme, 'Mon Entreprise'),
    niveaux: [],
    paysCode: pays.code,
    devise: pays.deviseAffichee,
    mentionsDroite: mentionsPays(pays),
    villeSignature: ouDefaut(saisie.villeSignature, 'Brazzaville'),
    signataireTitre: '',
    signataireNom: saisie.signataireNom.trim(),
    signataireFonction: ouDefaut(saisie.signataireFonction, 'Le Responsable'),
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

/** Each key is taken only when it has the expected type; anything unreadable gives the defaults. */
export function lireBrouillon(stockage = stockageLocal()): BrouillonPremierDemarrage {
  let brut: unknown;
  try {
    brut = JSON.parse(stockage?.getItem(CLE_BROUILLON) ?? 'null');
  } catch {
    return { ...BROUILLON_INITIAL };
  }
  const resultat = { ...BROUILLON_INITIAL };
  if (brut === null || typeof brut !== 'object') return resultat;
  const b = brut as Record<string, unknown>;
  if (b.etape === 1 || b.etape === 2) resultat.etape = b.etape;
  for (const cle of ['identifiant', 'nomOrganisme', 'paysCode', 'villeSignature', 'signataireNom', 'signataireFonction'] as const) {
    const v = b[cle];
    if (typeof v === 'string') resultat[cle] = v;
  }
  return resultat;
}

/** Never given the PIN: the draft has no place for it. */
export function ecrireBrouillon(brouillon: BrouillonPremierDemarrage, stockage = stockageLocal()): void {
  const { etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction } = brouillon;
  try {
    stockage?.setItem(
      CLE_BROUILLON,
      JSON.stringify({ etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction }),
    );
  } catch {
    // A full or blocked storage only loses the draft.
  }
}

export function effacerBrouillon(stockage = stockageLocal()): void {
  try {
    stockage?.removeItem(CLE_BROUILLON);
  } catch {
    // Nothing to clean.
  }
}
