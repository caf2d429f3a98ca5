// Runs the slow fallback derivation off the page's thread.
import { deriverAvecNoble } from './derivation-noble';

interface DemandeDerivation {
  numero: number;
  texte: string;
  selHex: string;
  iterations: number;
}

self.onmessage = (e: MessageEvent<DemandeDerivation>) => {
  const { numero, texte, selHex, iterations } = e.data;
  try {
    self.postMessage({ numero, ok: true, hex: deriverAvecNoble(texte, selHex, iterations) });
  } catch (erreur) {
    self.postMessage({ numero, ok: false, message: String(erreur) });
  }
};
