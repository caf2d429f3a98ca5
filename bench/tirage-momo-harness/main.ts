// Exposes the draw and the Mobile Money reading to the benchmark driver, over the page's own IndexedDB.
import * as store from '../../interface/store';
import { ecrireTirage } from '../../interface/tirage/ecriture';
import { graineTirage, ordreDepuisGraine, texteEntree } from '../../interface/tirage/regle';
import { toursDuTirage } from '../../interface/tirage/planning';
import { lirePaiements } from '../../interface/mobile-money/lecture';
import { proposer, referencesEnregistrees, RepertoirePaiements } from '../../interface/mobile-money/rapprochement';

const banc = { store, ecrireTirage, graineTirage, ordreDepuisGraine, texteEntree, toursDuTirage, lirePaiements, proposer, referencesEnregistrees, RepertoirePaiements };

declare global {
  interface Window {
    kovaliTirageMomo: typeof banc;
  }
}

window.kovaliTirageMomo = banc;
document.body.dataset.pret = 'oui';
