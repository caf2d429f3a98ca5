// Exposes the credential derivation to the benchmark driver.
import { deriverHachage, deriverSecours } from '../../interface/access/derivation';

declare global {
  interface Window {
    kovaliDerivation: { deriverHachage: typeof deriverHachage; deriverSecours: typeof deriverSecours };
  }
}

window.kovaliDerivation = { deriverHachage, deriverSecours };
document.body.dataset.pret = 'oui';
