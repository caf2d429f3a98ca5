// The encrypted backup file: PBKDF2-HMAC-SHA-256 through the accounts' derivation, then AES-256-GCM.
import { deriverHachage, ITERATIONS_DERIVATION, OCTETS_SEL, type MoteurDerivation } from '../../access/derivation';
import { hexVersOctets, octetsVersHex } from '../../access/hex';
import { echec, reussite, type ResultatStore } from '../resultat';
import { aesGcm, type MoteurAes } from './aes';
import { MESSAGES_SAUVEGARDE } from './messages';

/** The plain content of a backup; keys in this order. */
export interface ContenuSauvegarde {
  application: string;
  exporte_le: string;
  structure: unknown;
  /** One list per module table, in catalogue order. */
  [table: string]: unknown;
}

/** The backup file itself; keys in this order. */
export interface SauvegardeChiffree {
  version: 1;
  algorithme: 'AES-256-GCM';
  kdf: 'PBKDF2-SHA-256';
  iterations: number;
  sel: number[];
  iv: number[];
  donnees: number[];
}

export const LONGUEUR_MIN_PHRASE = 6;
export const OCTETS_IV = 12;
export const OCTETS_ETIQUETTE = 16;
/** The count is read from the file: a crafted one must not freeze the program. */
export const ITERATIONS_MIN = 1;
export const ITERATIONS_MAX = 10_000_000;

export interface OptionsChiffrement {
  /** Random bytes for the salt and the initialisation vector (fixed ones in known-answer tests). */
  aleatoire?: (n: number) => Uint8Array<ArrayBuffer>;
  moteurDerivation?: MoteurDerivation;
  moteurAes?: MoteurAes;
  /** Told when the slow derivation ends and the cipher starts. */
  surEtape?: (etape: 'derivation' | 'chiffrement') => void;
}

const octetsAleatoires = (n: number): Uint8Array<ArrayBuffer> => crypto.getRandomValues(new Uint8Array(n));

/** Characters as the user counts them, not UTF-16 units. */
export const longueurPhrase = (phrase: string): number => [...phrase].length;

export const iterationsAcceptables = (n: number): boolean => Number.isInteger(n) && n >= ITERATIONS_MIN && n <= ITERATIONS_MAX;

async function deriverCle(phrase: string, sel: Uint8Array, iterations: number, moteur?: MoteurDerivation): Promise<Uint8Array<ArrayBuffer>> {
  return hexVersOctets(await deriverHachage(phrase, octetsVersHex(sel), iterations, moteur));
}

export async function chiffrerSauvegarde(
  contenu: ContenuSauvegarde,
  phrase: string,
  iterations: number = ITERATIONS_DERIVATION,
  options: OptionsChiffrement = {},
): Promise<ResultatStore<SauvegardeChiffree>> {
  if (longueurPhrase(phrase) < LONGUEUR_MIN_PHRASE) return echec(MESSAGES_SAUVEGARDE.phraseTropCourte);
  if (!iterationsAcceptables(iterations)) return echec(MESSAGES_SAUVEGARDE.iterationsInvalides(ITERATIONS_MIN, ITERATIONS_MAX));
  const aleatoire = options.aleatoire ?? octetsAleatoires;
  const sel = aleatoire(OCTETS_SEL);
  const iv = aleatoire(OCTETS_IV);
  try {
    options.surEtape?.('derivation');
    const cle = await deriverCle(phrase, sel, iterations, options.moteurDerivation);
    options.surEtape?.('chiffrement');
    const clair = new TextEncoder().encode(JSON.stringify(contenu));
    const donnees = await aesGcm({ sens: 'chiffrer', cle, iv, donnees: clair }, options.moteurAes);
    return reussite({
      version: 1,
      algorithme: 'AES-256-GCM',
      kdf: 'PBKDF2-SHA-256',
      iterations,
      sel: Array.from(sel),
      iv: Array.from(iv),
      donnees: Array.from(donnees),
    });
  } catch {
    return echec(MESSAGES_SAUVEGARDE.echecSauvegarde);
  }
}

/** A list of byte values 0–255 read from a file, or null when it is anything else. */
export function lireOctets(valeur: unknown, longueurMin: number): Uint8Array<ArrayBuffer> | null {
  if (!Array.isArray(valeur) || valeur.length < longueurMin) return null;
  const octets = new Uint8Array(valeur.length);
  for (let i = 0; i < valeur.length; i++) {
    const v: unknown = valeur[i];
    if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > 255) return null;
    octets[i] = v;
  }
  return octets;
}

const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The file's iteration count: absent or 0 means the standard one; outside the bounds, null. */
export function iterationsDuFichier(valeur: unknown): number | null {
  if (valeur === undefined || valeur === 0) return ITERATIONS_DERIVATION;
  return typeof valeur === 'number' && iterationsAcceptables(valeur) ? valeur : null;
}

export interface OptionsDechiffrement {
  moteurDerivation?: MoteurDerivation;
  moteurAes?: MoteurAes;
  surEtape?: (etape: 'derivation' | 'dechiffrement') => void;
}

/**
 * Every field is checked before the slow derivation starts, so a crafted file is refused at once.
 * Wrong passphrase, altered bytes and content that is not a JSON object all give the same message.
 */
export async function dechiffrerSauvegarde(
  sauvegarde: unknown,
  phrase: string,
  options: OptionsDechiffrement = {},
): Promise<ResultatStore<ContenuSauvegarde>> {
  const invalide = echec<ContenuSauvegarde>(MESSAGES_SAUVEGARDE.restaurationInvalide);
  if (!estObjet(sauvegarde)) return invalide;
  const iterations = iterationsDuFichier(sauvegarde.iterations);
  const sel = lireOctets(sauvegarde.sel, 1);
  const iv = lireOctets(sauvegarde.iv, 1);
  const donnees = lireOctets(sauvegarde.donnees, OCTETS_ETIQUETTE);
  if (iterations === null || !sel || !iv || !donnees) return invalide;
  try {
    options.surEtape?.('derivation');
    const cle = await deriverCle(phrase, sel, iterations, options.moteurDerivation);
    options.surEtape?.('dechiffrement');
    const clair = await aesGcm({ sens: 'dechiffrer', cle, iv, donnees }, options.moteurAes);
    const contenu: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(clair));
    return estObjet(contenu) ? reussite(contenu as ContenuSauvegarde) : invalide;
  } catch {
    return invalide;
  }
}

// "    0" … "    255": the byte lists are most of the file, one number per line.
const LIGNES_OCTETS: readonly string[] = Array.from({ length: 256 }, (_, i) => `    ${i}`);

function listeIndentee(octets: readonly number[]): string {
  if (octets.length === 0) return '[]';
  const lignes = new Array<string>(octets.length);
  for (let i = 0; i < octets.length; i++) lignes[i] = LIGNES_OCTETS[octets[i]!] ?? `    ${JSON.stringify(octets[i])}`;
  return `[\n${lignes.join(',\n')}\n  ]`;
}

/**
 * The file's text: JSON indented by two spaces, one list element per line. The same text as
 * JSON.stringify(s, null, 2), written directly because the byte lists run to millions of lines.
 */
export function texteSauvegarde(s: SauvegardeChiffree): string {
  return [
    '{',
    `  "version": ${JSON.stringify(s.version)},`,
    `  "algorithme": ${JSON.stringify(s.algorithme)},`,
    `  "kdf": ${JSON.stringify(s.kdf)},`,
    `  "iterations": ${JSON.stringify(s.iterations)},`,
    `  "sel": ${listeIndentee(s.sel)},`,
    `  "iv": ${listeIndentee(s.iv)},`,
    `  "donnees": ${listeIndentee(s.donnees)}`,
    '}',
  ].join('\n');
}
