// The sealed backup: written without a passphrase, to a public key (X25519), and opened on any
// computer with the file and the passphrase alone, because the file carries the secret key wrapped
// under that passphrase.
//
//   secret key wrap: PBKDF2-HMAC-SHA-256 (the accounts' derivation) -> AES-256-GCM over the 32 bytes,
//                    the public key as additional data (a wrap cannot be moved to another pair)
//   seal:            ephemeral X25519 pair; shared = X25519(ephemeral secret, public key);
//                    key = HKDF-SHA-256(shared, salt empty, info = LIBELLE || ephemeral || public, 32);
//                    AES-256-GCM over the backup content's UTF-8 JSON, no additional data
// Both public keys are in the derivation, so changing either one in the file breaks the tag.
import { hkdf } from '@noble/hashes/hkdf.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { deriverHachage, ITERATIONS_DERIVATION, OCTETS_SEL, type MoteurDerivation } from '../../access/derivation';
import { hexVersOctets, octetsVersHex } from '../../access/hex';
import { base64Octets } from '../../host/base64';
import { echec, reussite, type ResultatStore } from '../resultat';
import { aesGcm, moteurAesDisponible, type MoteurAes } from './aes';
import { iterationsAcceptables, longueurPhrase, LONGUEUR_MIN_PHRASE, OCTETS_ETIQUETTE, OCTETS_IV, type ContenuSauvegarde } from './chiffrement';
import { MESSAGES_SAUVEGARDE } from './messages';

export const FORMAT_SCELLE = 'kovali-sauvegarde-scellee';
export const VERSION_SCELLEE = 1;
export const LIBELLE_HKDF = 'KOVALI sauvegarde scellee v1';
const OCTETS_CLE = 32;

/** The secret key as the settings and every file keep it: only under the passphrase. */
export interface CleSecreteProtegee {
  kdf: 'PBKDF2-SHA-256';
  iterations: number;
  sel: string;
  algorithme: 'AES-256-GCM';
  iv: string;
  donnees: string;
}

/** What the settings keep once automatic backups are set up. */
export interface PaireScellement {
  cle_publique: string;
  cle_secrete_protegee: CleSecreteProtegee;
}

/** The file; keys in this order. Hex for the short fields, base64 for the content. */
export interface SauvegardeScellee {
  format: typeof FORMAT_SCELLE;
  version: typeof VERSION_SCELLEE;
  algorithme: 'X25519-HKDF-SHA-256-AES-256-GCM';
  cle_publique: string;
  cle_ephemere: string;
  iv: string;
  cle_secrete_protegee: CleSecreteProtegee;
  donnees: string;
}

/** X25519 as the engine gives it: raw 32-byte keys in and out. */
export interface MoteurX25519 {
  nouvellePaire(): Promise<{ secrete: Uint8Array<ArrayBuffer>; publique: Uint8Array<ArrayBuffer> }>;
  publiqueDe(secrete: Uint8Array<ArrayBuffer>): Promise<Uint8Array<ArrayBuffer>>;
  partage(secrete: Uint8Array<ArrayBuffer>, publique: Uint8Array<ArrayBuffer>): Promise<Uint8Array<ArrayBuffer>>;
}

// WebCrypto imports an X25519 secret key only as PKCS#8: this fixed prefix, then the 32 bytes.
const PREFIXE_PKCS8 = hexVersOctets('302e020100300506032b656e04220420');

const importerSecrete = (secrete: Uint8Array<ArrayBuffer>): Promise<CryptoKey> => {
  const pkcs8 = new Uint8Array(PREFIXE_PKCS8.length + OCTETS_CLE);
  pkcs8.set(PREFIXE_PKCS8);
  pkcs8.set(secrete, PREFIXE_PKCS8.length);
  return crypto.subtle.importKey('pkcs8', pkcs8, { name: 'X25519' }, true, ['deriveBits']);
};

const brut = async (cle: CryptoKey): Promise<Uint8Array<ArrayBuffer>> => new Uint8Array(await crypto.subtle.exportKey('raw', cle));

export const X25519_WEBCRYPTO: MoteurX25519 = {
  async nouvellePaire() {
    const paire = (await crypto.subtle.generateKey({ name: 'X25519' }, true, ['deriveBits'])) as CryptoKeyPair;
    const pkcs8 = new Uint8Array(await crypto.subtle.exportKey('pkcs8', paire.privateKey));
    return { secrete: pkcs8.slice(pkcs8.length - OCTETS_CLE), publique: await brut(paire.publicKey) };
  },
  async publiqueDe(secrete) {
    // WebCrypto derives no public key from a secret one: its JWK export carries it.
    const jwk = await crypto.subtle.exportKey('jwk', await importerSecrete(secrete));
    return base64UrlVersOctets(jwk.x ?? '');
  },
  async partage(secrete, publique) {
    const cle = await crypto.subtle.importKey('raw', publique, { name: 'X25519' }, true, []);
    const bits = await crypto.subtle.deriveBits({ name: 'X25519', public: cle }, await importerSecrete(secrete), 256);
    return new Uint8Array(bits);
  },
};

function base64UrlVersOctets(texte: string): Uint8Array<ArrayBuffer> {
  return octetsDeBase64(texte.replace(/-/g, '+').replace(/_/g, '/').padEnd(Math.ceil(texte.length / 4) * 4, '=')) ?? new Uint8Array(0);
}

/** Strict base64 (padded, standard alphabet) to bytes; null for anything else. */
export function octetsDeBase64(texte: string): Uint8Array<ArrayBuffer> | null {
  if (texte.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(texte)) return null;
  const binaire = atob(texte);
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

export function moteurX25519Disponible(): MoteurX25519 | null {
  return typeof globalThis.crypto?.subtle?.deriveBits === 'function' ? X25519_WEBCRYPTO : null;
}

export interface OptionsScellement {
  aleatoire?: (n: number) => Uint8Array<ArrayBuffer>;
  moteurDerivation?: MoteurDerivation;
  moteurAes?: MoteurAes;
  x25519?: MoteurX25519;
}

const octetsAleatoires = (n: number): Uint8Array<ArrayBuffer> => crypto.getRandomValues(new Uint8Array(n));

function moteurX(options: OptionsScellement): MoteurX25519 {
  const moteur = options.x25519 ?? moteurX25519Disponible();
  if (!moteur) throw new Error('X25519 indisponible');
  return moteur;
}

const cleDerivee = async (phrase: string, sel: Uint8Array, iterations: number, moteur?: MoteurDerivation) =>
  hexVersOctets(await deriverHachage(phrase, octetsVersHex(sel), iterations, moteur));

/** Makes the key pair of a new set-up: the secret half leaves this function only wrapped. */
export async function creerPaireScellement(
  phrase: string,
  options: OptionsScellement = {},
  iterations: number = ITERATIONS_DERIVATION,
): Promise<ResultatStore<PaireScellement>> {
  if (longueurPhrase(phrase) < LONGUEUR_MIN_PHRASE) return echec(MESSAGES_SAUVEGARDE.phraseTropCourte);
  try {
    const aleatoire = options.aleatoire ?? octetsAleatoires;
    const { secrete, publique } = await moteurX(options).nouvellePaire();
    const sel = aleatoire(OCTETS_SEL);
    const iv = aleatoire(OCTETS_IV);
    const cle = await cleDerivee(phrase, sel, iterations, options.moteurDerivation);
    const enveloppe = await aesGcmAvecDonnees('chiffrer', cle, iv, secrete, publique, options.moteurAes);
    secrete.fill(0);
    return reussite({
      cle_publique: octetsVersHex(publique),
      cle_secrete_protegee: { kdf: 'PBKDF2-SHA-256', iterations, sel: octetsVersHex(sel), algorithme: 'AES-256-GCM', iv: octetsVersHex(iv), donnees: octetsVersHex(enveloppe) },
    });
  } catch {
    return echec(MESSAGES_SAUVEGARDE.echecSauvegarde);
  }
}

// AES-GCM with the public key as additional data: the shared AES path takes none, so WebCrypto
// is called here directly (the wrap is 48 bytes: no worker is worth it), else @noble/ciphers.
async function aesGcmAvecDonnees(
  sens: 'chiffrer' | 'dechiffrer',
  cle: Uint8Array<ArrayBuffer>,
  iv: Uint8Array<ArrayBuffer>,
  donnees: Uint8Array<ArrayBuffer>,
  associees: Uint8Array<ArrayBuffer>,
  moteur?: MoteurAes,
): Promise<Uint8Array<ArrayBuffer>> {
  if ((moteur ?? moteurAesDisponible()) === 'webcrypto') {
    const cleAes = await crypto.subtle.importKey('raw', cle, 'AES-GCM', false, [sens === 'chiffrer' ? 'encrypt' : 'decrypt']);
    const parametres = { name: 'AES-GCM', iv, additionalData: associees, tagLength: 128 };
    const sortie = sens === 'chiffrer' ? await crypto.subtle.encrypt(parametres, cleAes, donnees) : await crypto.subtle.decrypt(parametres, cleAes, donnees);
    return new Uint8Array(sortie);
  }
  const { gcm } = await import('@noble/ciphers/aes.js');
  const chiffre = gcm(cle, iv, associees);
  return new Uint8Array(sens === 'chiffrer' ? chiffre.encrypt(donnees) : chiffre.decrypt(donnees));
}

function cleDeScellement(partage: Uint8Array, ephemere: Uint8Array, publique: Uint8Array): Uint8Array<ArrayBuffer> {
  const libelle = new TextEncoder().encode(LIBELLE_HKDF);
  const info = new Uint8Array(libelle.length + 2 * OCTETS_CLE);
  info.set(libelle);
  info.set(ephemere, libelle.length);
  info.set(publique, libelle.length + OCTETS_CLE);
  return new Uint8Array(hkdf(sha256, partage, new Uint8Array(0), info, OCTETS_CLE));
}

/** Seals a backup's content to the set-up's public key: no passphrase is needed here. */
export async function scellerSauvegarde(
  contenu: ContenuSauvegarde,
  paire: PaireScellement,
  options: OptionsScellement = {},
): Promise<ResultatStore<SauvegardeScellee>> {
  try {
    const aleatoire = options.aleatoire ?? octetsAleatoires;
    const x = moteurX(options);
    const publique = hexVersOctets(paire.cle_publique);
    const ephemere = await x.nouvellePaire();
    const cle = cleDeScellement(await x.partage(ephemere.secrete, publique), ephemere.publique, publique);
    ephemere.secrete.fill(0);
    const iv = aleatoire(OCTETS_IV);
    const donnees = await aesGcm({ sens: 'chiffrer', cle, iv, donnees: new TextEncoder().encode(JSON.stringify(contenu)) }, options.moteurAes);
    return reussite({
      format: FORMAT_SCELLE,
      version: VERSION_SCELLEE,
      algorithme: 'X25519-HKDF-SHA-256-AES-256-GCM',
      cle_publique: paire.cle_publique,
      cle_ephemere: octetsVersHex(ephemere.publique),
      iv: octetsVersHex(iv),
      cle_secrete_protegee: { ...paire.cle_secrete_protegee },
      donnees: base64Octets(donnees),
    });
  } catch {
    return echec(MESSAGES_SAUVEGARDE.echecSauvegarde);
  }
}

/** The file's text, indented like the other files this program writes. */
export const texteScellee = (s: SauvegardeScellee): string => `${JSON.stringify(s, null, 2)}\n`;

const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

const hexDe = (v: unknown, longueur: number | null): Uint8Array<ArrayBuffer> | null =>
  typeof v === 'string' && /^(?:[0-9a-f]{2})+$/.test(v) && (longueur === null || v.length === 2 * longueur) ? hexVersOctets(v) : null;

/** A file that says it is a sealed backup (whatever else it holds): the restore dialog picks its reader by this. */
export const estSauvegardeScellee = (fichier: unknown): boolean => estObjet(fichier) && fichier.format === FORMAT_SCELLE;

interface CleLue {
  iterations: number;
  sel: Uint8Array<ArrayBuffer>;
  iv: Uint8Array<ArrayBuffer>;
  donnees: Uint8Array<ArrayBuffer>;
}

function lireCleProtegee(v: unknown): CleLue | null {
  if (!estObjet(v) || v.kdf !== 'PBKDF2-SHA-256' || v.algorithme !== 'AES-256-GCM') return null;
  const { iterations } = v;
  if (typeof iterations !== 'number' || !iterationsAcceptables(iterations)) return null;
  const sel = hexDe(v.sel, null);
  const iv = hexDe(v.iv, OCTETS_IV);
  const donnees = hexDe(v.donnees, OCTETS_CLE + OCTETS_ETIQUETTE);
  return sel && iv && donnees ? { iterations, sel, iv, donnees } : null;
}

/** Unwraps the secret key and checks that it is the half of the stated public key. */
export async function deballerCleSecrete(
  protegee: unknown,
  clePublique: Uint8Array<ArrayBuffer>,
  phrase: string,
  options: OptionsScellement = {},
): Promise<Uint8Array<ArrayBuffer> | null> {
  const lue = lireCleProtegee(protegee);
  if (!lue) return null;
  try {
    const cle = await cleDerivee(phrase, lue.sel, lue.iterations, options.moteurDerivation);
    const secrete = await aesGcmAvecDonnees('dechiffrer', cle, lue.iv, lue.donnees, clePublique, options.moteurAes);
    const publique = await moteurX(options).publiqueDe(secrete);
    return octetsVersHex(publique) === octetsVersHex(clePublique) ? secrete : null;
  } catch {
    return null;
  }
}

/**
 * Opens a sealed file with the passphrase alone. Every field is checked before the slow derivation;
 * a wrong passphrase, a changed byte or a field out of form give the manual backup's one message.
 */
export async function ouvrirScellee(fichier: unknown, phrase: string, options: OptionsScellement = {}): Promise<ResultatStore<ContenuSauvegarde>> {
  const invalide = echec<ContenuSauvegarde>(MESSAGES_SAUVEGARDE.restaurationInvalide);
  if (!estObjet(fichier) || fichier.format !== FORMAT_SCELLE || fichier.version !== VERSION_SCELLEE || fichier.algorithme !== 'X25519-HKDF-SHA-256-AES-256-GCM') {
    return invalide;
  }
  const publique = hexDe(fichier.cle_publique, OCTETS_CLE);
  const ephemere = hexDe(fichier.cle_ephemere, OCTETS_CLE);
  const iv = hexDe(fichier.iv, OCTETS_IV);
  const donnees = typeof fichier.donnees === 'string' ? octetsDeBase64(fichier.donnees) : null;
  if (!publique || !ephemere || !iv || !donnees || donnees.length < OCTETS_ETIQUETTE || !lireCleProtegee(fichier.cle_secrete_protegee)) return invalide;
  const secrete = await deballerCleSecrete(fichier.cle_secrete_protegee, publique, phrase, options);
  if (!secrete) return invalide;
  try {
    const cle = cleDeScellement(await moteurX(options).partage(secrete, ephemere), ephemere, publique);
    secrete.fill(0);
    const clair = await aesGcm({ sens: 'dechiffrer', cle, iv, donnees }, options.moteurAes);
    const contenu: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(clair));
    return estObjet(contenu) ? reussite(contenu as ContenuSauvegarde) : invalide;
  } catch {
    return invalide;
  }
}
