// Short labels for the entry form and the phone list, derived from a field's full label.
import { DEVISE_DEFAUT, estChampMontant } from './montants';
import type { Champ } from './types';

export type ChampLibelle = Pick<Champ, 'cle' | 'type'> & Partial<Pick<Champ, 'libelle' | 'obligatoire' | 'court' | 'options'>>;

export interface LibelleChamp {
  /** Short label, with the currency for amount fields; the form appends MARQUE_OBLIGATOIRE to required ones. */
  label: string;
  labelComplet: string;
  placeholder: string;
  hint: string;
  tooltip: string;
  largeurEmEstimee: number;
  compatibleDemiColonne: boolean;
}

export const MARQUE_OBLIGATOIRE = ' *';
export const OPTION_VIDE = 'Sélectionner...';
export const EXEMPLE_TELEPHONE = '+242 06 123 45 67';

const LONGUEUR_AVANT_COUPURE = 24;
const LONGUEUR_MAX_LIBELLE = 22;
const LARGEUR_MAX_DEMI_COLONNE = 8.6;
const LONGUEUR_MAX_OPTION_DEMI_COLONNE = 20;

// Pieces of patterns: a word start, a word end, an apostrophe of either kind.
const DEBUT = '(?<![\\p{L}\\p{N}_])';
const FIN = '(?![\\p{L}\\p{N}_])';
const APOS = "['’]";
const mot = (source: string): RegExp => new RegExp(DEBUT + source, 'giu');

const CODES_DEVISE = '(?:FCFA|XAF|XOF|CDF|USD|EUR|F\\s*CFA)';
const DEVISE_ENTRE_PARENTHESES = new RegExp(`\\(\\s*${CODES_DEVISE}\\s*\\)`, 'giu');
const EST_CODE_DEVISE_OU_AUTO = new RegExp(`^(?:${CODES_DEVISE}|auto)$`, 'iu');

const REECRITURES: readonly [RegExp, string][] = [
  [/\([^)]*\)/gu, ''],
  [mot(`num[eé]ro${FIN}(?:\\s+d${APOS}|\\s+de\\s+la${FIN}|\\s+du${FIN}|\\s+de${FIN})?\\s*`), 'N° '],
  [mot(`date\\s+d${APOS}expiration(?:\\s+de\\s+l${APOS}|\\s+de\\s+la${FIN}|\\s+du${FIN})?\\s*`), 'Fin '],
  [mot(`date\\s+de\\s+mise\\s+en${FIN}\\s*`), 'Date '],
  [mot(`date\\s+pr[eé]vue\\s+de${FIN}\\s*`), 'Date '],
  [mot(`montant\\s+total${FIN}\\s*`), 'Total '],
  [mot(`montant\\s+restant\\s+[aà]${FIN}\\s*`), 'Reste à '],
  [mot(`montant\\s+(?:du|de\\s+la|des)${FIN}\\s*`), ''],
  [mot(`quantit[eé]\\s+totale${FIN}\\s*`), 'Qté '],
  [mot(`nombre\\s+(?:total\\s+)?de${FIN}\\s*`), 'Nb '],
  [mot(`r[eé]f[eé]rence${FIN}(?:\\s+du${FIN}|\\s+de\\s+la${FIN}|\\s+d${APOS})?\\s*`), 'Réf. '],
  [mot(`(?:r[eé]capitulative|r[eé]elle\\s+du|actuellement)${FIN}\\s*`), ''],
  [mot(`d[eé]ductibles\\s+admises${FIN}`), 'déductibles'],
  [mot(`(?:calcul[eé]e?|concern[eé]e?s?|officielle?|constat[eé]e?s?|enregistr[eé]e?s?)${FIN}`), ''],
  [/\s+/gu, ' '],
];

// A cut label never ends on a joining word or sign ("Activité & marché /").
const MOTS_VIDES_FINAUX = new Set(['de', 'du', 'des', 'la', 'le', 'les', "d'", "l'", 'd’', 'l’', 'et', 'ou', 'en', 'à', 'pour', '/', '&', '-', '–', '—', '+']);

const majusculeInitiale = (t: string): string => t.charAt(0).toUpperCase() + t.slice(1);

function libelleCompletDe(champ: Pick<ChampLibelle, 'cle' | 'libelle'>): string {
  const libelle = typeof champ.libelle === 'string' ? champ.libelle.trim() : '';
  return libelle || String(champ.cle ?? '').trim();
}

/** Steps of shortening: rewrite wordy phrases, cut a long label at its first clause, then at a word. */
export function libelleDeBase(libelleComplet: string): string {
  let t = libelleComplet.replace(DEVISE_ENTRE_PARENTHESES, '');
  for (const [motif, remplacement] of REECRITURES) t = t.replace(motif, remplacement);
  t = t.trim();
  if (t.length > LONGUEUR_AVANT_COUPURE) t = t.split(/[,;:]/u)[0].trim();
  t = majusculeInitiale(t);
  if (t.length <= LONGUEUR_MAX_LIBELLE) return t;

  let pris: string[] = [];
  for (const m of t.split(' ')) {
    const candidat = [...pris, m].join(' ');
    if (candidat.length > LONGUEUR_MAX_LIBELLE && pris.join(' ').length >= 6) break;
    pris = [...pris, m];
  }
  if (pris.join(' ').length < 5) return t;
  while (pris.length > 1 && MOTS_VIDES_FINAUX.has(pris[pris.length - 1].toLowerCase())) pris = pris.slice(0, -1);
  return pris.join(' ');
}

const LARGEURS: readonly [RegExp, number][] = [
  [/[MW@#%]/u, 0.92],
  [/[A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜ]/u, 0.68],
  [/[mw]/u, 0.78],
  [/[ilI1!.,;:'’|()[\] ]/u, 0.32],
  [/[frtj\-/]/u, 0.42],
];

/** Rough width in em of a label in the form's font, to decide whether it fits half a row. */
export function largeurEm(texte: string): number {
  let somme = 0;
  for (const c of texte) somme += LARGEURS.find(([motif]) => motif.test(c))?.[1] ?? 0.56;
  return Math.round(somme * 100) / 100;
}

/** A field that holds a telephone number, by its key. */
export const estCleTelephone = (cle: string): boolean => /telephone|tel|whatsapp/i.test(cle);

function placeholderDe(champ: ChampLibelle, base: string, libelleComplet: string): string {
  if (champ.type === 'montant') return 'Ex. 25 000';
  if (champ.type === 'entier') return 'Ex. 1';
  if (estCleTelephone(champ.cle)) return `Ex. ${EXEMPLE_TELEPHONE}`;
  // A notes field whose short label hides what goes in it says it in full.
  if (champ.type === 'textarea') return libelleComplet !== base ? `${libelleComplet} (facultatif)` : 'Précisions ou notes (facultatif)';
  if (champ.type === 'select' || champ.type === 'statut') return OPTION_VIDE;
  return `Saisir ${base.toLowerCase()}`;
}

function hintDe(champ: ChampLibelle, libelleComplet: string, base: string): string {
  const entreParentheses = /\(([^)]*)\)/u.exec(libelleComplet)?.[1].trim();
  if (entreParentheses && !EST_CODE_DEVISE_OU_AUTO.test(entreParentheses)) return majusculeInitiale(entreParentheses);
  switch (champ.type) {
    case 'montant':
      return 'Chiffres uniquement (espaces auto)';
    case 'calcule':
      return 'Calcul automatique en temps réel';
    case 'select':
    case 'statut':
      return 'Choisir une option';
    case 'textarea':
      return 'Notes facultatives';
    default:
      return `Renseigner : ${base.toLowerCase()}`;
  }
}

function typeTientDemiColonne(champ: ChampLibelle): boolean {
  switch (champ.type) {
    case 'date':
    case 'montant':
    case 'entier':
    case 'calcule':
    case 'statut':
      return true;
    case 'select':
      return (champ.options ?? []).every((o) => o.length <= LONGUEUR_MAX_OPTION_DEMI_COLONNE);
    case 'texte':
      return champ.court === true;
    default:
      return false;
  }
}

export function libelleChamp(champ: ChampLibelle, devise: string = DEVISE_DEFAUT): LibelleChamp {
  const labelComplet = libelleCompletDe(champ);
  const base = libelleDeBase(labelComplet);
  const label = estChampMontant(champ) ? `${base} (${devise})` : base;
  const hint = hintDe(champ, labelComplet, base);
  const largeurEmEstimee = largeurEm(champ.obligatoire ? label + MARQUE_OBLIGATOIRE : label);
  return {
    label,
    labelComplet,
    placeholder: placeholderDe(champ, base, labelComplet),
    hint,
    tooltip: `${labelComplet} — ${hint}`,
    largeurEmEstimee,
    compatibleDemiColonne: typeTientDemiColonne(champ) && largeurEmEstimee <= LARGEUR_MAX_DEMI_COLONNE,
  };
}

// Matching ignores case and accepts e for é, a for à and u for û.
const normaliser = (t: string): string => t.toLowerCase().replace(/é/g, 'e').replace(/à/g, 'a').replace(/û/g, 'u');

const ENTETES_COURTES: readonly [(t: string) => boolean, string][] = [
  [(t) => t.startsWith('immatriculation'), 'Véhicule'],
  [(t) => t.startsWith('numero') || t.includes('n°'), 'Réf.'],
  [(t) => t.startsWith('categorie'), 'Cat.'],
  [(t) => t.startsWith('conducteur'), 'Conducteur'],
  [(t) => t.startsWith('statut'), 'Statut'],
  [(t) => t.startsWith('date'), 'Date'],
  [(t) => t.startsWith('montant reellement verse') || t.startsWith('montant verse'), 'Versé'],
  [(t) => t.startsWith('montant remis'), 'Remis'],
  [(t) => t.startsWith('montant attendu'), 'Attendu'],
  [(t) => t.startsWith('reste a verser') || t.includes('arrier'), 'Arriéré'],
  [(t) => t.startsWith('solde'), 'Solde'],
  [(t) => t.startsWith('cout total'), 'Coût'],
  [(t) => t.startsWith('montant'), 'Montant'],
  [(t) => t.startsWith('prix'), 'Prix'],
];

/** The header of a column in the narrow phone list. */
export function libelleCourtColonne(champ: Pick<ChampLibelle, 'cle' | 'libelle'>): string {
  const texte = libelleCompletDe(champ).replace(/\([^)]*\)/gu, '').trim();
  const normalise = normaliser(texte);
  const regle = ENTETES_COURTES.find(([correspond]) => correspond(normalise));
  if (regle) return regle[1];
  if (texte.length <= 13) return texte;
  const premierMot = texte.split(/\s+/u)[0];
  if (premierMot.length >= 4 && premierMot.length <= 13) return premierMot;
  return texte.slice(0, 12);
}
