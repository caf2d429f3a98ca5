// Runs the fallback derivation off the page's thread: WebAssembly where the engine allows it,
// @noble/hashes otherwise, so that sign-in works on every phone.
import { deriverAvecNoble } from './derivation-noble';
import { instancierDerivationWasm } from './derivation-wasm';

interface DemandeDerivation {
  numero: number;
  texte: string;
  selHex: string;
  iterations: number;
}

// Compiled once for this worker; the worker lives as long as the page's derivations need it.
const wasm = instancierDerivationWasm();

self.onmessage = async (e: MessageEvent<DemandeDerivation>) => {
  const { numero, texte, selHex, iterations } = e.data;
  try {
    const moteur = await wasm;
    const hex = moteur ? moteur.deriver(texte, selHex, iterations) : deriverAvecNoble(texte, selHex, iterations);
    self.postMessage({ numero, ok: true, hex });
  } catch (erreur) {
    self.postMessage({ numero, ok: false, message: String(erreur) });
  }
};
