// Exposes the store, and the members' accounts read from it, to tests and benchmarks driving a real
// browser, so they run against its own IndexedDB.
import * as store from '../../interface/store';
import * as sauvegarde from '../../interface/store/sauvegarde';
import { calculerComptes, comptesDe } from '../../interface/membres/comptes';
import { completerSourcesComptes, lireSourcesComptes } from '../../interface/membres/lecture-comptes';

const comptes = { calculerComptes, comptesDe, completerSourcesComptes, lireSourcesComptes };

declare global {
  interface Window {
    kovaliStore: typeof store;
    kovaliSauvegarde: typeof sauvegarde;
    kovaliComptes: typeof comptes;
  }
}

window.kovaliStore = store;
window.kovaliSauvegarde = sauvegarde;
window.kovaliComptes = comptes;
document.body.dataset.pret = 'oui';
