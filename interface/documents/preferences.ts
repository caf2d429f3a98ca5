// Per-device layout preferences of documents: orientation per document type, and per-module
// table alignment shared by the on-screen list and the list documents.
// Storage may be missing, full or corrupted: reading falls back to defaults, writing fails silently.
import { stockageLocal } from '../host/stockage';

export type Orientation = 'portrait' | 'landscape';
export type TypeOrientation = 'fiche' | 'liste' | 'vierge' | 'contrat' | 'derniere';
export type PreferencesOrientation = Record<TypeOrientation, Orientation>;

export type AlignementH = 'left' | 'center' | 'right';
export type AlignementV = 'top' | 'middle' | 'bottom';
export type Densite = 'compact' | 'normal' | 'confort';

export interface AlignementCellule {
  h: AlignementH;
  v: AlignementV;
  pad: Densite;
}
export type AlignementPartiel = Partial<AlignementCellule>;

export interface ReglagesTableau {
  densiteGlobale: Densite;
  colonnes: Record<string, AlignementPartiel>;
  cellules: Record<string, AlignementPartiel>;
}

export const CLE_ORIENTATION = 'kovali-doc-orientation-v1';
export const CLE_ALIGNEMENT = 'kovali-table-align-v1';
export const LIGNE_ENTETE = '__header__';

const TYPES_ORIENTATION: readonly TypeOrientation[] = ['fiche', 'liste', 'vierge', 'contrat', 'derniere'];
const H_VALIDES: readonly AlignementH[] = ['left', 'center', 'right'];
const V_VALIDES: readonly AlignementV[] = ['top', 'middle', 'bottom'];
export const DENSITES: readonly Densite[] = ['compact', 'normal', 'confort'];

export const PADDING_CSS: Readonly<Record<Densite, string>> = {
  compact: '6px 9px',
  normal: '10px 12px',
  confort: '14px 16px',
};
const PADDING_PDF: Readonly<Record<Densite, { h: number; v: number }>> = {
  compact: { h: 3.5, v: 3 },
  normal: { h: 5, v: 4.8 },
  confort: { h: 7.5, v: 7.2 },
};

/** PDF cell paddings of a density; portrait trims the sides by 0.5, never below 3.5. */
export function paddingPdf(densite: Densite, orientation: Orientation): { h: number; v: number } {
  const p = PADDING_PDF[densite];
  return { h: orientation === 'portrait' ? Math.max(3.5, p.h - 0.5) : p.h, v: p.v };
}

export function orientationRecommandee(type: string): Orientation {
  return type === 'liste' || type === 'vierge' ? 'landscape' : 'portrait';
}

export function estOrientation(v: unknown): v is Orientation {
  return v === 'portrait' || v === 'landscape';
}

function lireJson(cle: string): unknown {
  try {
    const brut = stockageLocal()?.getItem(cle);
    return brut == null ? undefined : (JSON.parse(brut) as unknown);
  } catch {
    return undefined;
  }
}

function ecrireJson(cle: string, valeur: unknown): void {
  try {
    stockageLocal()?.setItem(cle, JSON.stringify(valeur));
  } catch {
    // Full or refused storage must never stop a document.
  }
}

function estObjet(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

export function preferencesRecommandees(): PreferencesOrientation {
  return Object.fromEntries(TYPES_ORIENTATION.map((t) => [t, orientationRecommandee(t)])) as PreferencesOrientation;
}

export function lirePreferencesOrientation(): PreferencesOrientation {
  const stocke = lireJson(CLE_ORIENTATION);
  const prefs = preferencesRecommandees();
  if (!estObjet(stocke)) return prefs;
  for (const t of TYPES_ORIENTATION) if (estOrientation(stocke[t])) prefs[t] = stocke[t];
  return prefs;
}

export function enregistrerOrientation(type: TypeOrientation, orientation: Orientation): PreferencesOrientation {
  const prefs = { ...lirePreferencesOrientation(), [type]: orientation, derniere: orientation };
  ecrireJson(CLE_ORIENTATION, prefs);
  return prefs;
}

export function reinitialiserOrientations(): PreferencesOrientation {
  try {
    stockageLocal()?.removeItem(CLE_ORIENTATION);
  } catch {
    // Nothing to do: reading already falls back to the recommendations.
  }
  return preferencesRecommandees();
}

export function reglagesParDefaut(): ReglagesTableau {
  return { densiteGlobale: 'normal', colonnes: {}, cellules: {} };
}

function normaliserEntree(v: unknown): AlignementPartiel | undefined {
  if (!estObjet(v)) return undefined;
  const e: AlignementPartiel = {};
  if (H_VALIDES.includes(v.h as AlignementH)) e.h = v.h as AlignementH;
  if (V_VALIDES.includes(v.v as AlignementV)) e.v = v.v as AlignementV;
  if (DENSITES.includes(v.pad as Densite)) e.pad = v.pad as Densite;
  return Object.keys(e).length > 0 ? e : undefined;
}

function normaliserEntrees(v: unknown): Record<string, AlignementPartiel> {
  const sortie: Record<string, AlignementPartiel> = {};
  if (!estObjet(v)) return sortie;
  for (const [cle, brut] of Object.entries(v)) {
    const e = normaliserEntree(brut);
    if (e) sortie[cle] = e;
  }
  return sortie;
}

export function normaliserReglages(v: unknown): ReglagesTableau {
  if (!estObjet(v)) return reglagesParDefaut();
  return {
    densiteGlobale: DENSITES.includes(v.densiteGlobale as Densite) ? (v.densiteGlobale as Densite) : 'normal',
    colonnes: normaliserEntrees(v.colonnes),
    cellules: normaliserEntrees(v.cellules),
  };
}

function racineReglages(): Record<string, unknown> {
  const racine = lireJson(CLE_ALIGNEMENT);
  return estObjet(racine) ? racine : {};
}

export function lireReglagesTableau(idModule: string): ReglagesTableau {
  return normaliserReglages(racineReglages()[idModule]);
}

export function enregistrerReglagesTableau(idModule: string, reglages: unknown): ReglagesTableau {
  const normalises = normaliserReglages(reglages);
  ecrireJson(CLE_ALIGNEMENT, { ...racineReglages(), [idModule]: normalises });
  return normalises;
}

export function cleCellule(ligneId: string, colCle: string): string {
  return `${ligneId}::${colCle}`;
}

export function definirCellule(r: ReglagesTableau, ligneId: string, colCle: string, partiel: AlignementPartiel): ReglagesTableau {
  const cle = cleCellule(ligneId, colCle);
  return { ...r, cellules: { ...r.cellules, [cle]: { ...r.cellules[cle], ...partiel } } };
}

export function definirColonne(r: ReglagesTableau, colCle: string, partiel: AlignementPartiel): ReglagesTableau {
  return { ...r, colonnes: { ...r.colonnes, [colCle]: { ...r.colonnes[colCle], ...partiel } } };
}

export function definirDensite(r: ReglagesTableau, densite: Densite): ReglagesTableau {
  return { ...r, densiteGlobale: densite };
}

export function reinitialiserReglages(idModule: string): ReglagesTableau {
  return enregistrerReglagesTableau(idModule, reglagesParDefaut());
}

export function compterPersonnalisations(r: ReglagesTableau): number {
  return Object.keys(r.cellules).length + Object.keys(r.colonnes).length + (r.densiteGlobale !== 'normal' ? 1 : 0);
}

const MOTIFS_CALCULE_NUMERIQUE = [
  'total', 'reste', 'valeur', 'montant', 'cout', 'recette', 'solde', 'net', 'brut', 'prix', 'part', 'ecart',
  'arriere', 'avance', 'moyenne', 'note', 'taux', 'qte', 'quantite', 'nb', 'nombre',
];
const MOTIFS_AUTRE_NUMERIQUE = [
  'montant', 'prix', 'total', 'reste', 'solde', 'tarif', 'cout', 'recette', 'salaire', 'frais', 'ecolage',
  'acompte', 'versement', 'qte', 'quantite', 'moyenne',
];
const PREFIXES_CODE = /^(code|ref|reference|numero|num|matricule|immatriculation|prefixe|identifiant|id\b)/;

export function alignementParDefaut(colCle: string, typeChamp: string | undefined): AlignementH {
  const type = (typeChamp ?? '').toLowerCase();
  const cle = colCle.toLowerCase();
  const contient = (motifs: readonly string[]) => motifs.some((m) => cle.includes(m));
  const numerique =
    type === 'montant' || type === 'decimal' || type === 'entier'
      ? true
      : type === 'calcule'
        ? contient(MOTIFS_CALCULE_NUMERIQUE)
        : contient(MOTIFS_AUTRE_NUMERIQUE);
  if (numerique) return 'right';
  if (type === 'date' || type === 'statut' || PREFIXES_CODE.test(cle.trim()) || contient(['date', 'statut', 'etat'])) {
    return 'center';
  }
  return 'left';
}

export function alignementEffectif(
  r: ReglagesTableau,
  ligneId: string,
  colCle: string,
  typeChamp: string | undefined,
): AlignementCellule {
  const cellule = r.cellules[cleCellule(ligneId, colCle)] ?? {};
  const colonne = r.colonnes[colCle] ?? {};
  return {
    h: cellule.h ?? colonne.h ?? alignementParDefaut(colCle, typeChamp),
    v: cellule.v ?? colonne.v ?? 'middle',
    pad: cellule.pad ?? colonne.pad ?? r.densiteGlobale ?? 'normal',
  };
}
