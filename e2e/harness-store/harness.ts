// Exposes the store to tests driving a real browser, so they run against its own IndexedDB.
import * as store from '../../interface/store';

declare global {
  interface Window {
    kovaliStore: typeof store;
  }
}

window.kovaliStore = store;
document.body.dataset.pret = 'oui';
