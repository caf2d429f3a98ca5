// Exposes the store and the members' accounts to the benchmark driver.
import * as store from '../../interface/store';
import { calculerComptes } from '../../interface/membres/comptes';

declare global {
  interface Window {
    kovaliStore: typeof store;
    kovaliComptes: { calculerComptes: typeof calculerComptes };
  }
}

window.kovaliStore = store;
window.kovaliComptes = { calculerComptes };
document.body.dataset.pret = 'oui';
