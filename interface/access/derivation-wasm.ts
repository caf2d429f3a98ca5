// PBKDF2-HMAC-SHA-256 whose iteration loop runs in WebAssembly. Without WebCrypto (a phone on plain
// HTTP) the 600 000 iterations in plain JavaScript take several times the native time; compiled
// SHA-256 rounds come close to it. The module is assembled here from its instructions: nothing is
// fetched or generated at build time. Only the first HMAC (salt and block index, of any length) goes
// through @noble/hashes; every later iteration is two compressions inside the module.
import { hmac } from '@noble/hashes/hmac.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { hexVersOctets, octetsVersHex, LONGUEUR_DERIVEE } from './hex';

// Memory layout, in bytes; every value is a 32-bit word.
const INTERNE = 0; // state after the key XOR ipad block
const EXTERNE = 32; // state after the key XOR opad block
const U = 64; // last HMAC output
const T = 96; // running XOR of the outputs: the derived key
const ETAT = 128; // a state being worked on
const W = 160; // the block being compressed, 16 words
const OCTETS_BLOC = 64;

// An engine swaps in its optimised code for a WebAssembly function at the next call, never inside a
// running one: the loop is entered again often so that all but the first iterations run that code.
const ITERATIONS_PAR_APPEL = 1_000;
// Iterations run between two yields when the derivation shares the page's thread.
const ITERATIONS_PAR_TRANCHE = 20_000;

const IV = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
const K = [
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98,
  0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
  0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8,
  0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
  0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819,
  0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
  0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
  0xc67178f2,
];

const OP = {
  block: 0x02, loop: 0x03, br: 0x0c, brIf: 0x0d, end: 0x0b, vide: 0x40, call: 0x10,
  get: 0x20, set: 0x21, i32: 0x7f, cst: 0x41, load: 0x28, store: 0x36,
  eqz: 0x45, add: 0x6a, sub: 0x6b, and: 0x71, or: 0x72, xor: 0x73, shrU: 0x76, rotr: 0x78,
} as const;

function leb(valeur: number, signe: boolean): number[] {
  const octets: number[] = [];
  let v = signe ? valeur | 0 : valeur >>> 0;
  for (;;) {
    const o = v & 0x7f;
    v = signe ? v >> 7 : v >>> 7;
    const fini = signe ? (v === 0 && (o & 0x40) === 0) || (v === -1 && (o & 0x40) !== 0) : v === 0;
    octets.push(fini ? o : o | 0x80);
    if (fini) return octets;
  }
}

const vecteur = (elements: number[][]) => [...leb(elements.length, false), ...elements.flat()];
const section = (id: number, contenu: number[]) => [id, ...leb(contenu.length, false), ...contenu];
const nom = (texte: string) => vecteur([...new TextEncoder().encode(texte)].map((o) => [o]));

class Code {
  readonly octets: number[] = [];
  op(...o: number[]) {
    for (const x of o) this.octets.push(x);
  }
  get(l: number) {
    this.op(OP.get, ...leb(l, false));
  }
  set(l: number) {
    this.op(OP.set, ...leb(l, false));
  }
  cst(n: number) {
    this.op(OP.cst, ...leb(n, true));
  }
  /** Loads the word at `base` (a local) + `decalage`. */
  charger(base: number, decalage: number) {
    this.get(base);
    this.op(OP.load, 2, ...leb(decalage, false));
  }
  chargerA(adresse: number) {
    this.cst(adresse);
    this.op(OP.load, 2, 0);
  }
  /** Stores at `adresse` what `valeur` pushes. */
  rangerA(adresse: number, valeur: () => void) {
    this.cst(adresse);
    valeur();
    this.op(OP.store, 2, 0);
  }
  rotations(x: number, a: number, b: number, c: number, decalerDernier = false) {
    this.get(x);
    this.cst(a);
    this.op(OP.rotr);
    this.get(x);
    this.cst(b);
    this.op(OP.rotr, OP.xor);
    this.get(x);
    this.cst(c);
    this.op(decalerDernier ? OP.shrU : OP.rotr, OP.xor);
  }
}

/**
 * compresser(source, cible): the state at `cible` ← compression of the state at `source` with the
 * block in W[0..15]. The 64 rounds are unrolled so that the schedule and the working words stay in
 * locals, renamed from round to round instead of moved.
 */
function fonctionCompresser(): number[] {
  const c = new Code();
  const [source, cible, t1, t2] = [0, 1, 2, 3];
  const m = Array.from({ length: 16 }, (_, i) => 4 + i);
  const v = Array.from({ length: 8 }, (_, i) => 20 + i);
  m.forEach((l, i) => {
    c.chargerA(W + 4 * i);
    c.set(l);
  });
  v.forEach((l, i) => {
    c.charger(source, 4 * i);
    c.set(l);
  });
  let r = [...v];
  for (let t = 0; t < 64; t++) {
    const w = m[t % 16]!;
    if (t >= 16) {
      // W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16], in place of W[t-16]
      c.get(w);
      c.rotations(m[(t - 2) % 16]!, 17, 19, 10, true);
      c.op(OP.add);
      c.get(m[(t - 7) % 16]!);
      c.op(OP.add);
      c.rotations(m[(t - 15) % 16]!, 7, 18, 3, true);
      c.op(OP.add);
      c.set(w);
    }
    const [a, b, cc, d, e, f, g, h] = r as [number, number, number, number, number, number, number, number];
    c.get(h);
    c.rotations(e, 6, 11, 25);
    c.op(OP.add);
    c.get(g);
    c.get(e);
    c.get(f);
    c.get(g);
    c.op(OP.xor, OP.and, OP.xor, OP.add);
    c.cst(K[t]!);
    c.op(OP.add);
    c.get(w);
    c.op(OP.add);
    c.set(t1);
    c.rotations(a, 2, 13, 22);
    c.get(a);
    c.get(b);
    c.op(OP.and);
    c.get(cc);
    c.get(a);
    c.get(b);
    c.op(OP.or, OP.and, OP.or, OP.add);
    c.set(t2);
    c.get(d);
    c.get(t1);
    c.op(OP.add);
    c.set(d);
    c.get(t1);
    c.get(t2);
    c.op(OP.add);
    c.set(h);
    r = [h, a, b, cc, d, e, f, g];
  }
  v.forEach((l, i) => {
    c.get(cible);
    c.charger(source, 4 * i);
    c.get(l);
    c.op(OP.add, OP.store, 2, ...leb(4 * i, false));
  });
  return corps(c, 26);
}

/** iterer(n): n times U ← HMAC(U) from the two pad states, T ← T XOR U. W[8..15] hold the padding. */
function fonctionIterer(): number[] {
  const c = new Code();
  const n = 0;
  const copier = (de: number) => {
    for (let i = 0; i < 8; i++) c.rangerA(W + 4 * i, () => c.chargerA(de + 4 * i));
  };
  c.op(OP.block, OP.vide, OP.loop, OP.vide);
  c.get(n);
  c.op(OP.eqz, OP.brIf, 1);
  copier(U);
  c.cst(INTERNE);
  c.cst(ETAT);
  c.op(OP.call, 0);
  copier(ETAT);
  c.cst(EXTERNE);
  c.cst(U);
  c.op(OP.call, 0);
  for (let i = 0; i < 8; i++) {
    c.rangerA(T + 4 * i, () => {
      c.chargerA(T + 4 * i);
      c.chargerA(U + 4 * i);
      c.op(OP.xor);
    });
  }
  c.get(n);
  c.cst(1);
  c.op(OP.sub);
  c.set(n);
  c.op(OP.br, 0, OP.end, OP.end);
  return corps(c, 0);
}

function corps(c: Code, locaux: number): number[] {
  const contenu = [...vecteur(locaux ? [[...leb(locaux, false), OP.i32]] : []), ...c.octets, OP.end];
  return [...leb(contenu.length, false), ...contenu];
}

function assembler(): Uint8Array<ArrayBuffer> {
  const FONCTION = 0x60;
  return new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,
    ...section(1, vecteur([[FONCTION, 2, OP.i32, OP.i32, 0], [FONCTION, 1, OP.i32, 0]])),
    ...section(3, vecteur([[0], [1]])),
    ...section(5, vecteur([[0x00, 1]])),
    ...section(7, vecteur([
      [...nom('memoire'), 0x02, 0],
      [...nom('compresser'), 0x00, 0],
      [...nom('iterer'), 0x00, 1],
    ])),
    ...section(10, vecteur([fonctionCompresser(), fonctionIterer()])),
  ]);
}

interface Exports {
  memoire: WebAssembly.Memory;
  compresser: (source: number, cible: number) => void;
  iterer: (n: number) => void;
}

function versMots(octets: Uint8Array, mots: Uint32Array, adresse: number) {
  for (let i = 0; i < octets.length / 4; i++) {
    mots[adresse / 4 + i] = ((octets[4 * i]! << 24) | (octets[4 * i + 1]! << 16) | (octets[4 * i + 2]! << 8) | octets[4 * i + 3]!) >>> 0;
  }
}

function versOctets(mots: Uint32Array, adresse: number): Uint8Array {
  const octets = new Uint8Array(LONGUEUR_DERIVEE);
  for (let i = 0; i < LONGUEUR_DERIVEE / 4; i++) {
    const m = mots[adresse / 4 + i]!;
    octets.set([m >>> 24, (m >>> 16) & 0xff, (m >>> 8) & 0xff, m & 0xff], 4 * i);
  }
  return octets;
}

export interface DerivationWasm {
  /** The whole derivation at once: for a Web Worker. */
  deriver(texte: string, selHex: string, iterations: number): string;
  /** The same, yielding to the event loop between slices: for a page without Worker. */
  deriverParTranches(texte: string, selHex: string, iterations: number): Promise<string>;
}

/**
 * Compiles the module; null where WebAssembly is missing or refused (an old engine, a content
 * security policy without 'wasm-unsafe-eval'), so that the caller keeps the plain JavaScript path.
 * Asynchronous: an engine may refuse a synchronous compilation on the page's thread.
 */
export async function instancierDerivationWasm(): Promise<DerivationWasm | null> {
  let ex: Exports;
  try {
    const { instance } = await WebAssembly.instantiate(assembler());
    ex = instance.exports as unknown as Exports;
  } catch (erreur) {
    // Sign-in still works, several times slower: say why where a developer will look.
    console.warn(`Dérivation WebAssembly indisponible, repli sur JavaScript : ${String(erreur)}`);
    return null;
  }
  const mots = new Uint32Array(ex.memoire.buffer);

  function preparer(texte: string, selHex: string, iterations: number) {
    const sel = hexVersOctets(selHex);
    if (!Number.isSafeInteger(iterations) || iterations < 1 || iterations > 0x7fffffff) {
      throw new Error("Nombre d'itérations invalide.");
    }
    const motDePasse = new TextEncoder().encode(texte);
    const cle = new Uint8Array(OCTETS_BLOC);
    cle.set(motDePasse.length > OCTETS_BLOC ? sha256(motDePasse) : motDePasse);
    for (const [masque, adresse] of [[0x36, INTERNE], [0x5c, EXTERNE]] as const) {
      versMots(cle.map((o) => o ^ masque), mots, W);
      mots.set(IV, ETAT / 4);
      ex.compresser(ETAT, adresse);
    }
    // Every later block is a 32-byte output after the 64-byte pad block.
    mots.set([0x80000000, 0, 0, 0, 0, 0, 0, (OCTETS_BLOC + LONGUEUR_DERIVEE) * 8], W / 4 + 8);
    const premier = new Uint8Array(sel.length + 4);
    premier.set(sel);
    premier[sel.length + 3] = 1;
    const u1 = hmac(sha256, motDePasse, premier);
    versMots(u1, mots, U);
    versMots(u1, mots, T);
  }

  function iterer(n: number) {
    for (let reste = n; reste > 0; reste -= ITERATIONS_PAR_APPEL) ex.iterer(Math.min(reste, ITERATIONS_PAR_APPEL));
  }

  // The module's memory holds one derivation: a second one started meanwhile would mix them.
  let occupe = false;
  return {
    deriver(texte, selHex, iterations) {
      if (occupe) throw new Error('Dérivation déjà en cours.');
      preparer(texte, selHex, iterations);
      iterer(iterations - 1);
      return octetsVersHex(versOctets(mots, T));
    },
    async deriverParTranches(texte, selHex, iterations) {
      if (occupe) throw new Error('Dérivation déjà en cours.');
      occupe = true;
      try {
        preparer(texte, selHex, iterations);
        for (let reste = iterations - 1; reste > 0; reste -= ITERATIONS_PAR_TRANCHE) {
          iterer(Math.min(reste, ITERATIONS_PAR_TRANCHE));
          await new Promise((suite) => setTimeout(suite, 0));
        }
        return octetsVersHex(versOctets(mots, T));
      } finally {
        occupe = false;
      }
    },
  };
}
