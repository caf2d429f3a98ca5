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

/** The file's fields with its byte lists still as bytes: what the export writes out directly. */
export interface SauvegardeOctets {
  iterations: number;
  sel: Uint8Array;
  iv: Uint8Array;
  donnees: Uint8Array;
}

export async function chiffrerEnOctets(
  contenu: ContenuSauvegarde,
  phrase: string,
  iterations: number = ITERATIONS_DERIVATION,
  options: OptionsChiffrement = {},
): Promise<ResultatStore<SauvegardeOctets>> {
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
    return reussite({ iterations, sel, iv, donnees });
  } catch {
    return echec(MESSAGES_SAUVEGARDE.echecSauvegarde);
  }
}

export async function chiffrerSauvegarde(
  contenu: ContenuSauvegarde,
  phrase: string,
  iterations: number = ITERATIONS_DERIVATION,
  options: OptionsChiffrement = {},
): Promise<ResultatStore<SauvegardeChiffree>> {
  const r = await chiffrerEnOctets(contenu, phrase, iterations, options);
  if (!r.ok) return r;
  return reussite({
    version: 1,
    algorithme: 'AES-256-GCM',
    kdf: 'PBKDF2-SHA-256',
    iterations: r.valeur.iterations,
    sel: Array.from(r.valeur.sel),
    iv: Array.from(r.valeur.iv),
    donnees: Array.from(r.valeur.donnees),
  });
}

/** A list of byte values 0–255 read from a file, or null when it is anything else. */
export function lireOctets(valeur: unknown, longueurMin: number): Uint8Array<ArrayBuffer> | null {
  // Lists the file reader already took as bytes.
  if (valeur instanceof Uint8Array) return valeur.length >= longueurMin ? new Uint8Array(valeur) : null;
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

const ASCII = new TextEncoder();
// ",\n    0" … ",\n    255": every byte after the first of a list costs one of these, kept in
// one flat table (16 places per value) so that the loop below reads a single array.
const PLACE_SUITE = 16;
const SUITES_OCTETS = new Uint8Array(256 * PLACE_SUITE);
const LONGUEURS_SUITES = new Uint8Array(256);
for (let v = 0; v < 256; v++) {
  const suite = ASCII.encode(`,\n    ${v}`);
  SUITES_OCTETS.set(suite, v * PLACE_SUITE);
  LONGUEURS_SUITES[v] = suite.length;
}

function ecrireListe(sortie: Uint8Array, position: number, octets: Uint8Array): number {
  let p = position;
  const ecrire = (texte: Uint8Array) => {
    sortie.set(texte, p);
    p += texte.length;
  };
  if (octets.length === 0) {
    ecrire(ASCII.encode('[]'));
    return p;
  }
  ecrire(ASCII.encode(`[\n    ${octets[0]!}`));
  for (let i = 1; i < octets.length; i++) {
    const v = octets[i]!;
    const debut = v * PLACE_SUITE;
    const fin = debut + LONGUEURS_SUITES[v]!;
    for (let k = debut; k < fin; k++) sortie[p++] = SUITES_OCTETS[k]!;
  }
  ecrire(ASCII.encode('\n  ]'));
  return p;
}

// The longest element line: ",\n    255"; the brackets and their line breaks fit in 16 more.
const tailleMaxListe = (octets: Uint8Array): number => octets.length * 9 + 16;

/**
 * The file's UTF-8 bytes (all ASCII), the same as the text of `texteSauvegarde`, written straight
 * into one buffer: a backup of ten thousand records holds some fifty million characters.
 */
export function fichierSauvegarde(s: SauvegardeOctets): Uint8Array<ArrayBuffer> {
  const parties = [
    ASCII.encode(`{\n  "version": 1,\n  "algorithme": "AES-256-GCM",\n  "kdf": "PBKDF2-SHA-256",\n  "iterations": ${JSON.stringify(s.iterations)},\n  "sel": `),
    ASCII.encode(',\n  "iv": '),
    ASCII.encode(',\n  "donnees": '),
    ASCII.encode('\n}'),
  ] as const;
  const taille = parties.reduce((t, p) => t + p.length, 0) + tailleMaxListe(s.sel) + tailleMaxListe(s.iv) + tailleMaxListe(s.donnees);
  const sortie = new Uint8Array(taille);
  sortie.set(parties[0], 0);
  let p = ecrireListe(sortie, parties[0].length, s.sel);
  sortie.set(parties[1], p);
  p = ecrireListe(sortie, p + parties[1].length, s.iv);
  sortie.set(parties[2], p);
  p = ecrireListe(sortie, p + parties[2].length, s.donnees);
  sortie.set(parties[3], p);
  return sortie.subarray(0, p + parties[3].length);
}

/** The file's text: JSON indented by two spaces, one list element per line (JSON.stringify(s, null, 2)). */
export function texteSauvegarde(s: SauvegardeChiffree): string {
  const octets = { iterations: s.iterations, sel: Uint8Array.from(s.sel), iv: Uint8Array.from(s.iv), donnees: Uint8Array.from(s.donnees) };
  return new TextDecoder().decode(fichierSauvegarde(octets));
}

/** JSON's blanks: space, line feed, carriage return, tab. */
const estBlanc = (c: number): boolean => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

/**
 * Reads a backup file without building its byte lists as arrays of numbers (a file of ten
 * thousand records holds some seven million): its lists come back as bytes. Only a flat object of
 * whole numbers, texts without escapes and lists of values 0–255 is read here; anything else gives
 * null, and the caller reads the text with JSON.parse, which then decides.
 */
export function lireFichierSauvegarde(texte: string): Record<string, unknown> | null {
  const n = texte.length;
  let i = 0;
  const espaces = () => {
    while (i < n && estBlanc(texte.charCodeAt(i))) i++;
  };
  const chaine = (): string | null => {
    if (texte.charCodeAt(i) !== 0x22) return null;
    const debut = ++i;
    while (i < n) {
      const c = texte.charCodeAt(i);
      if (c === 0x22) return texte.slice(debut, i++);
      if (c === 0x5c || c < 0x20) return null;
      i++;
    }
    return null;
  };
  // A whole number without sign, exponent or leading zero, as JSON writes the counts of this file.
  const entier = (maxChiffres: number): number | null => {
    const debut = i;
    while (i < n && i - debut <= maxChiffres) {
      const c = texte.charCodeAt(i);
      if (c < 0x30 || c > 0x39) break;
      i++;
    }
    const chiffres = i - debut;
    if (chiffres === 0 || chiffres > maxChiffres || (chiffres > 1 && texte.charCodeAt(debut) === 0x30)) return null;
    let v = 0;
    for (let k = debut; k < i; k++) v = v * 10 + texte.charCodeAt(k) - 0x30;
    return v;
  };
  // The lists hold millions of values: one flat loop, no call per character.
  const liste = (): Uint8Array<ArrayBuffer> | null => {
    i++;
    let octets = new Uint8Array(64);
    let compte = 0;
    espaces();
    if (texte.charCodeAt(i) === 0x5d) {
      i++;
      return octets.slice(0, 0);
    }
    let c = texte.charCodeAt(i);
    for (;;) {
      while (estBlanc(c)) c = texte.charCodeAt(++i);
      // One to three digits, no leading zero (NaN past the end fails every test).
      let v = c - 0x30;
      if (!(v >= 0 && v <= 9)) return null;
      c = texte.charCodeAt(++i);
      if (c >= 0x30 && c <= 0x39) {
        if (v === 0) return null;
        v = v * 10 + c - 0x30;
        c = texte.charCodeAt(++i);
        if (c >= 0x30 && c <= 0x39) {
          v = v * 10 + c - 0x30;
          c = texte.charCodeAt(++i);
          if ((c >= 0x30 && c <= 0x39) || v > 255) return null;
        }
      }
      if (compte === octets.length) {
        const plus = new Uint8Array(octets.length * 2);
        plus.set(octets);
        octets = plus;
      }
      octets[compte++] = v;
      while (estBlanc(c)) c = texte.charCodeAt(++i);
      i++;
      if (c === 0x5d) return octets.slice(0, compte);
      if (c !== 0x2c) return null;
      c = texte.charCodeAt(i);
    }
  };

  espaces();
  if (texte.charCodeAt(i++) !== 0x7b) return null;
  const objet: Record<string, unknown> = {};
  espaces();
  if (texte.charCodeAt(i) === 0x7d) {
    i++;
    espaces();
    return i === n ? objet : null;
  }
  for (;;) {
    espaces();
    const cle = chaine();
    // JSON.parse makes "__proto__" an ordinary key; an assignment here would not.
    if (cle === null || cle === '__proto__') return null;
    espaces();
    if (texte.charCodeAt(i++) !== 0x3a) return null;
    espaces();
    const c = texte.charCodeAt(i);
    const valeur = c === 0x22 ? chaine() : c === 0x5b ? liste() : entier(15);
    if (valeur === null) return null;
    objet[cle] = valeur;
    espaces();
    const suite = texte.charCodeAt(i++);
    if (suite === 0x7d) {
      espaces();
      return i === n ? objet : null;
    }
    if (suite !== 0x2c) return null;
  }
}
