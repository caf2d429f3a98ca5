// Exposes the store and the members' accounts to the benchmark driver.
import * as store from '../../interface/store';
import { calculerComptes, comptesDe } from '../../interface/membres/comptes';
import { completerSourcesComptes, lireSourcesComptes } from '../../interface/membres/lecture-comptes';

const comptes = { calculerComptes, comptesDe, completerSourcesComptes, lireSourcesComptes };

declare global {
  interface Window {
    kovaliStore: typeof store;
    kovaliComptes: typeof comptes;
  }
}

window.kovaliStore = store;
window.kovaliComptes = comptes;
document.body.dataset.pret = 'oui';
