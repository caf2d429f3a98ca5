// The draw's rule: anyone can recompute the order from the printed input text with SHA-256 and HMAC-SHA256.
import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex, hexToBytes, utf8ToBytes } from '@noble/hashes/utils.js';

/** First line of every input text: names the rule, so a later rule can never be mistaken for this one. */
export const ENTETE_TIRAGE = 'KOVALI-TIRAGE-1';

export interface EntreeTirage {
  readonly titreGroupe: string;
  /** The draw's date as JJ/MM/AAAA. */
  readonly dateTirage: string;
  /** The numbers the members called out, as typed. */
  readonly numerosAnnonces: string;
  readonly beneficiaires: readonly string[];
}

/** Beneficiaries one per line as typed: trimmed, blank lines dropped, duplicates kept (a member may hold two parts). */
export function lireBeneficiaires(texte: string): string[] {
  return texte
    .split(/\r?\n/)
    .map((l) => l.normalize('NFC').trim())
    .filter((l) => l !== '');
}

export const normaliserNumeros = (texte: string): string => texte.normalize('NFC').trim().replace(/\s+/g, ' ');

/** The exact text that is hashed: its lines joined by "\n", no final newline, NFC. */
export function texteEntree(e: EntreeTirage): string {
  return [ENTETE_TIRAGE, e.titreGroupe.trim(), e.dateTirage.trim(), normaliserNumeros(e.numerosAnnonces), ...e.beneficiaires.map((b) => b.trim())]
    .join('\n')
    .normalize('NFC');
}

/** SHA-256 of the input text's UTF-8 bytes, as 64 lower-case hex digits. WebCrypto where it exists (a phone over plain http has none). */
export async function graineTirage(texte: string): Promise<string> {
  const octets = utf8ToBytes(texte.normalize('NFC'));
  const subtle = globalThis.crypto?.subtle;
  if (subtle) return bytesToHex(new Uint8Array(await subtle.digest('SHA-256', octets)));
  return bytesToHex(sha256(octets));
}

const DEUX_64 = 1n << 64n;

export interface OrdreTire<T> {
  readonly ordre: T[];
  /** How many HMAC blocks were drawn: more than n − 1 means some were rejected to keep every position equally likely. */
  readonly blocsTires: number;
}

/** The first 8 bytes, big-endian, of HMAC-SHA256(key = the seed, message = the counter as 4 bytes big-endian). */
export function blocHmac(graineHex: string): (compteur: number) => bigint {
  const cle = hexToBytes(graineHex);
  const message = new Uint8Array(4);
  const vue = new DataView(message.buffer);
  return (compteur) => {
    vue.setUint32(0, compteur, false);
    const bloc = hmac(sha256, cle, message);
    return new DataView(bloc.buffer, bloc.byteOffset, 8).getBigUint64(0, false);
  };
}

/**
 * Fisher–Yates from the last position down, each index drawn from the block source with rejection
 * of the top slice of 2^64 that would favour small indexes. The source is a parameter only so that
 * the rejection can be shown: with HMAC it happens with odds below n / 2^64.
 */
export function melanger<T>(liste: readonly T[], tirerBloc: (compteur: number) => bigint): OrdreTire<T> {
  const ordre = [...liste];
  let c = 0;
  for (let i = ordre.length - 1; i >= 1; i--) {
    const taille = BigInt(i + 1);
    const limite = DEUX_64 - (DEUX_64 % taille);
    let x: bigint;
    do {
      x = tirerBloc(c);
      c += 1;
    } while (x >= limite);
    const j = Number(x % taille);
    [ordre[i], ordre[j]] = [ordre[j] as T, ordre[i] as T];
  }
  return { ordre, blocsTires: c };
}

export const ordreDepuisGraine = <T>(graineHex: string, liste: readonly T[]): OrdreTire<T> => melanger(liste, blocHmac(graineHex));
