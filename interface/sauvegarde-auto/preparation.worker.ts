// Prepares an automatic backup's sealed file off the page's thread.
import { preparerPourOuvrier, type DemandePreparation } from './preparation';

self.onmessage = (e: MessageEvent<DemandePreparation>) => {
  void preparerPourOuvrier(e.data).then((r) => self.postMessage(r));
};
