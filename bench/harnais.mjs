// What the browser benchmarks share: the test pages served by Vite, a page opened until it says it
// is ready, a free loopback port for a host of their own, and an owner whose PIN is derived here.
/* global Buffer, URL, console, process */
import { pbkdf2Sync, randomBytes } from 'node:crypto';
import { createServer as serveurTcp } from 'node:net';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { lancerChromium } from './chromium.mjs';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const PIN_BANC = '135790';

/** Serves `page` (a path under the repository) from source; `inclure` are its pre-bundled packages. */
export async function servirPage(page, nomBanc, inclure) {
  const serveur = await createServer({
    root: RACINE,
    configFile: false,
    logLevel: 'error',
    cacheDir: `build/vite-cache-${nomBanc}`,
    server: { host: '127.0.0.1', port: 0, strictPort: true, hmr: false, watch: null },
    optimizeDeps: { entries: [page.slice(1)], include: inclure },
  });
  await serveur.listen();
  return { serveur, adresse: `http://127.0.0.1:${serveur.httpServer.address().port}${page}` };
}

/** A new page at `adresse`, once its harness has marked the body ready. */
export async function ouvrirPagePrete(navigateur, adresse) {
  const page = await (await navigateur.newContext()).newPage();
  await page.goto(adresse);
  await page.locator('body[data-pret="oui"]').waitFor({ state: 'attached' });
  return page;
}

/** Serves `page`, opens it in Chromium once ready, runs `mesurer` on it, then closes both whatever happened. */
export async function mesurerDansPage(page, nomBanc, inclure, mesurer) {
  const { serveur, adresse } = await servirPage(page, nomBanc, inclure);
  const navigateur = await lancerChromium();
  try {
    return await mesurer(await ouvrirPagePrete(navigateur, adresse));
  } finally {
    await navigateur.close();
    await serveur.close();
  }
}

/** Prints the benchmark's JSON line with its verdict, and fails the run when a target is missed. */
export function publierMesures(figures, atteintes) {
  // Figures taken on a busy machine are not comparable: the load is printed beside them.
  console.log(JSON.stringify({ ...figures, cibles_atteintes: atteintes, charge_moyenne_1min: Number(loadavg()[0].toFixed(2)) }));
  process.exitCode = atteintes ? 0 : 1;
}

export function portLibre() {
  return new Promise((ok, ko) => {
    const s = serveurTcp();
    s.once('error', ko);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

/** The owner's account row, its PIN derived natively: a benchmark measures its subject, not the sign-in. */
export function proprietaireBanc() {
  const sel = randomBytes(16).toString('hex');
  return {
    id: 'banc-proprietaire', identifiant: 'banc', nom_affiche: 'banc', nom_complet: 'Banc', role: 'proprietaire',
    sel_hex: sel, pin_hash_hex: pbkdf2Sync(PIN_BANC, Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex'),
    actif: true, cree_le: new Date().toISOString(),
  };
}
