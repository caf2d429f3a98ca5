// The one input every A4 document is built from, and the page metrics of each orientation.
import type { AlignementCellule, AlignementH, Densite, Orientation } from './preferences';

/** The fields of the organisation profile that documents read. */
export interface StructureDocument {
  nomOrganisme: string;
  niveaux?: readonly string[];
  devise?: string;
  mentionsDroite?: string;
  villeSignature?: string;
  signataireTitre?: string;
  signataireNom?: string;
  signataireFonction?: string;
  afficherLogo?: boolean;
  apposerSignature?: boolean;
  apposerCachet?: boolean;
  logoDataUrl?: string;
  signatureDataUrl?: string;
  cachetDataUrl?: string;
}

export interface DocumentA4 {
  titre: string;
  reference?: string;
  dateDocument: string;
  structure: StructureDocument;
  orientation?: Orientation;
  entetes: string[];
  lignes: string[][];
  ligneTotaux?: string[];
  alignements: AlignementH[];
  alignementsEntetes?: AlignementCellule[];
  alignementsCellules?: AlignementCellule[][];
  largeursColonnes?: string[];
  densiteTableau?: Densite;
  signable: boolean;
  /** Labelled lines printed between the title and the table (minutes: what was decided and how). */
  rubriques?: readonly { readonly libelle: string; readonly valeur: string }[];
  /** One signature line per role, in place of the organisation's single signature block. */
  signataires?: readonly string[];
  /** The journal's fingerprint when the document was generated, printed small in the footer. */
  empreinteJournal?: string;
}

export type TypeDocument = 'fiche' | 'liste';

export interface MetriquesPage {
  orientation: Orientation;
  largeurUtilePt: number;
  margePt: number;
  margeCssMm: number;
  maxColonnes: number;
  maxChampsVierge: number;
  taillePolicePt: number;
}

const PORTRAIT: MetriquesPage = Object.freeze({
  orientation: 'portrait',
  largeurUtilePt: 539,
  margePt: 28,
  margeCssMm: 12,
  maxColonnes: 6,
  maxChampsVierge: 5,
  taillePolicePt: 9,
});
const PAYSAGE: MetriquesPage = Object.freeze({
  orientation: 'landscape',
  largeurUtilePt: 786,
  margePt: 28,
  margeCssMm: 10,
  maxColonnes: 9,
  maxChampsVierge: 8,
  taillePolicePt: 8.5,
});

export function metriquesPage(orientation: unknown): MetriquesPage {
  return orientation === 'landscape' ? PAYSAGE : PORTRAIT;
}

export const LIBELLE_ORIENTATION: Readonly<Record<Orientation, string>> = {
  portrait: 'Portrait (A4 vertical)',
  landscape: 'Paysage (A4 horizontal)',
};
export const FORMAT_COURT: Readonly<Record<Orientation, string>> = { portrait: 'A4 Portrait', landscape: 'A4 Paysage' };
export const MOT_ORIENTATION: Readonly<Record<Orientation, string>> = { portrait: 'Portrait', landscape: 'Paysage' };

export const COULEURS = {
  bleu: '#1D3F91',
  or: '#E8A808',
  texte: '#111318',
  meta: '#334155',
  lieuDate: '#475569',
  pied: '#5A6070',
  regleExterieure: '#64748B',
  regleInterieure: '#94A3B8',
  bordureEntete: '#93A8D8',
  zebre: '#F8FAFC',
  totaux: '#E4E7EC',
  reglePied: '#CBD5E1',
  blanc: '#FFFFFF',
} as const;

export const SANS_VILLE = '________';
export const FONCTION_DEFAUT = 'Le Responsable';
export const VIDE_FICHE = '—';
