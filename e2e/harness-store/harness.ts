// Exposes the store to tests driving a real browser, so they run against its own IndexedDB.
import * as store from '../../interface/store';
import * as sauvegarde from '../../interface/store/sauvegarde';

declare global {
  interface Window {
    kovaliStore: typeof store;
    kovaliSauvegarde: typeof sauvegarde;
  }
}

window.kovaliStore = store;
window.kovaliSauvegarde = sauvegarde;
document.body.dataset.pret = 'oui';
