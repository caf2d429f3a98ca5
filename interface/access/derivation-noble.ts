// PBKDF2-HMAC-SHA-256 without WebCrypto (a phone on plain HTTP has no crypto.subtle).
// Shared by the Web Worker and the main-thread fallback, so both give the same digits.
import { pbkdf2, pbkdf2Async } from '@noble/hashes/pbkdf2.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { hexVersOctets, octetsVersHex, LONGUEUR_DERIVEE } from './hex';

export function deriverAvecNoble(texte: string, selHex: string, iterations: number): string {
  const cle = pbkdf2(sha256, new TextEncoder().encode(texte), hexVersOctets(selHex), {
    c: iterations,
    dkLen: LONGUEUR_DERIVEE,
  });
  return octetsVersHex(cle);
}

/** Same derivation, yielding to the event loop now and then; for places without Worker. */
export async function deriverAvecNobleAsync(texte: string, selHex: string, iterations: number): Promise<string> {
  const cle = await pbkdf2Async(sha256, new TextEncoder().encode(texte), hexVersOctets(selHex), {
    c: iterations,
    dkLen: LONGUEUR_DERIVEE,
  });
  return octetsVersHex(cle);
}
