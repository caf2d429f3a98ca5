// Credential derivation: the only way a PIN or password becomes stored or sent form.
import { hexVersOctets, octetsVersHex, LONGUEUR_DERIVEE } from './hex';
import { deriverAvecNobleAsync } from './derivation-noble';
import { instancierDerivationWasm } from './derivation-wasm';

/** Shared with the backup encryption. Never lowered on slow devices. */
export const ITERATIONS_DERIVATION = 600_000;
export const OCTETS_SEL = 16;

export function genererSelHex(n = OCTETS_SEL): string {
  return octetsVersHex(crypto.getRandomValues(new Uint8Array(n)));
}

export type MoteurDerivation = 'webcrypto' | 'secours';

/** WebCrypto exists only in secure contexts; a phone on http://192.168.x.y has none. */
export function moteurDisponible(): MoteurDerivation {
  return typeof globalThis.crypto?.subtle?.deriveBits === 'function' ? 'webcrypto' : 'secours';
}

async function deriverWebCrypto(texte: string, selHex: string, iterations: number): Promise<string> {
  const cle = await crypto.subtle.importKey('raw', new TextEncoder().encode(texte), 'PBKDF2', false, [
    'deriveBits',
  ]);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: hexVersOctets(selHex), iterations },
    cle,
    LONGUEUR_DERIVEE * 8,
  );
  return octetsVersHex(new Uint8Array(bits));
}

interface ReponseOuvrier {
  numero: number;
  ok: boolean;
  hex?: string;
  message?: string;
}

let ouvrier: Worker | null = null;
let numeroSuivant = 1;
const enAttente = new Map<number, { resoudre: (hex: string) => void; rejeter: (e: Error) => void }>();

function lancerOuvrier(): Worker {
  if (ouvrier) return ouvrier;
  const w = new Worker(new URL('./derivation.worker.ts', import.meta.url), { type: 'module' });
  w.onmessage = (e: MessageEvent<ReponseOuvrier>) => {
    const attente = enAttente.get(e.data.numero);
    if (!attente) return;
    enAttente.delete(e.data.numero);
    if (e.data.ok && e.data.hex) attente.resoudre(e.data.hex);
    else attente.rejeter(new Error(e.data.message ?? 'Dérivation impossible.'));
  };
  w.onerror = () => {
    // A dead worker must not leave callers waiting forever.
    for (const a of enAttente.values()) a.rejeter(new Error('Dérivation impossible.'));
    enAttente.clear();
    ouvrier = null;
  };
  ouvrier = w;
  return w;
}

/** Without Worker: on this thread in slices, with its own module so that two calls never share one. */
async function deriverSurCeFil(texte: string, selHex: string, iterations: number): Promise<string> {
  const wasm = await instancierDerivationWasm();
  return wasm ? wasm.deriverParTranches(texte, selHex, iterations) : deriverAvecNobleAsync(texte, selHex, iterations);
}

/**
 * The fallback: WebAssembly (or @noble/hashes where the engine refuses it) in a Web Worker, or on
 * this thread in slices when no Worker exists.
 */
export async function deriverSecours(texte: string, selHex: string, iterations = ITERATIONS_DERIVATION): Promise<string> {
  hexVersOctets(selHex);
  if (typeof Worker === 'undefined') return deriverSurCeFil(texte, selHex, iterations);
  return new Promise((resoudre, rejeter) => {
    const numero = numeroSuivant++;
    enAttente.set(numero, { resoudre, rejeter });
    lancerOuvrier().postMessage({ numero, texte, selHex, iterations });
  });
}

/**
 * PBKDF2-HMAC-SHA-256 over the UTF-8 bytes of `texte` exactly as typed, 256 bits, 64 lower-case hex.
 */
export async function deriverHachage(
  texte: string,
  selHex: string,
  iterations = ITERATIONS_DERIVATION,
  moteur: MoteurDerivation = moteurDisponible(),
): Promise<string> {
  return moteur === 'webcrypto' ? deriverWebCrypto(texte, selHex, iterations) : deriverSecours(texte, selHex, iterations);
}
