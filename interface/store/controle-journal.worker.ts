// Hashes the journal's entries off the page's thread during a verification.
import { positionsAlterees, type LotAControler } from './controle-journal';

self.onmessage = (e: MessageEvent<{ numero: number; lot: LotAControler }>) => {
  self.postMessage({ numero: e.data.numero, alterees: positionsAlterees(e.data.lot) });
};
