// Exposes the store, and the members' accounts and home money read from it, to tests and benchmarks driving a real
// browser, so they run against its own IndexedDB.
import * as store from '../../interface/store';
import * as sauvegarde from '../../interface/store/sauvegarde';
import * as scellee from '../../interface/store/sauvegarde/scellee';
import * as sauvegardeAuto from '../../interface/sauvegarde-auto/service';
import { calculerComptes, comptesDe } from '../../interface/membres/comptes';
import { completerSourcesComptes, lireSourcesComptes } from '../../interface/membres/lecture-comptes';
import { lireArgentAccueil } from '../../interface/tableau-bord/lecture';

const comptes = { calculerComptes, comptesDe, completerSourcesComptes, lireSourcesComptes, lireArgentAccueil };

declare global {
  interface Window {
    kovaliStore: typeof store;
    kovaliSauvegarde: typeof sauvegarde;
    kovaliComptes: typeof comptes;
    kovaliSauvegardeAuto: typeof sauvegardeAuto & { scellee: typeof scellee };
  }
}

window.kovaliStore = store;
window.kovaliSauvegarde = sauvegarde;
window.kovaliComptes = comptes;
window.kovaliSauvegardeAuto = { ...sauvegardeAuto, scellee };
document.body.dataset.pret = 'oui';
