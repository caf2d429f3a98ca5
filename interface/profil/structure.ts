// The organisation profile: who the group is, and what its documents carry.
import { mentionsPays, rechercherPays } from './pays';

export interface Structure {
  nomOrganisme: string;
  niveaux: string[];
  paysCode: string;
  devise: string;
  mentionsDroite: string;
  villeSignature: string;
  signataireTitre: string;
  signataireNom: string;
  signataireFonction: string;
  afficherLogo: boolean;
  apposerSignature: boolean;
  apposerCachet: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}

export const CLE_PARAMETRE_STRUCTURE = 'structure';

export function structureParDefaut(): Structure {
  return {
    nomOrganisme: 'Mon Entreprise',
    niveaux: [],
    paysCode: 'CG',
    devise: 'FCFA',
    mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
    villeSignature: 'Brazzaville',
    signataireTitre: '',
    signataireNom: '',
    signataireFonction: 'Le Responsable',
    afficherLogo: false,
    apposerSignature: false,
    apposerCachet: false,
  };
}

const CLES_TEXTE = [
  'nomOrganisme',
  'paysCode',
  'devise',
  'mentionsDroite',
  'villeSignature',
  'signataireTitre',
  'signataireNom',
  'signataireFonction',
] as const;
const CLES_BOOLEEN = ['afficherLogo', 'apposerSignature', 'apposerCachet'] as const;
const CLES_IMAGE = ['logoDataUrl', 'signatureDataUrl', 'cachetDataUrl'] as const;

/**
 * Merges a stored or received profile over the defaults, key by key. The value comes from the
 * store, a backup or a peer: a key of the wrong type counts as missing.
 */
export function fusionnerStructure(stockee: unknown): Structure {
  const resultat = structureParDefaut();
  if (stockee === null || typeof stockee !== 'object' || Array.isArray(stockee)) return resultat;
  const source = stockee as Record<string, unknown>;
  for (const cle of CLES_TEXTE) {
    const v = source[cle];
    if (typeof v === 'string') resultat[cle] = v;
  }
  for (const cle of CLES_BOOLEEN) {
    const v = source[cle];
    if (typeof v === 'boolean') resultat[cle] = v;
  }
  for (const cle of CLES_IMAGE) {
    const v = source[cle];
    if (typeof v === 'string' && v !== '') resultat[cle] = v;
  }
  if (Array.isArray(source.niveaux)) resultat.niveaux = source.niveaux.filter((n): n is string => typeof n === 'string');
  return resultat;
}

/** A country choice rewrites the currency and the header lines of documents. */
export function choisirPays(structure: Structure, code: string): Structure {
  const pays = rechercherPays(code);
  return { ...structure, paysCode: pays.code, devise: pays.deviseAffichee, mentionsDroite: mentionsPays(pays) };
}
