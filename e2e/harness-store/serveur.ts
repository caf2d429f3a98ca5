// A Vite dev server rooted at the repository that serves the store's harness page on a free port.
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { createServer, type ViteDevServer } from 'vite';

const RACINE = fileURLToPath(new URL('../..', import.meta.url));
export const CHEMIN_HARNAIS = '/e2e/harness-store/index.html';

export interface ServeurHarnais {
  url: string;
  fermer: () => Promise<void>;
}

export async function demarrerServeurHarnais(nomCache: string): Promise<ServeurHarnais> {
  const serveur: ViteDevServer = await createServer({
    root: RACINE,
    configFile: false,
    logLevel: 'error',
    cacheDir: `build/vite-cache-${nomCache}`,
    server: { host: '127.0.0.1', port: 0, strictPort: true, hmr: false, watch: null },
    // Bundle the dependencies up front: discovering them on first load would reload the page mid-test.
    optimizeDeps: {
      entries: [CHEMIN_HARNAIS.slice(1)],
      include: ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js'],
    },
  });
  await serveur.listen();
  const { port } = serveur.httpServer!.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}${CHEMIN_HARNAIS}`, fermer: () => serveur.close() };
}
