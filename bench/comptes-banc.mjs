// One 600 000-iteration PBKDF2-HMAC-SHA-256 derivation in Chromium, with WebCrypto and with the
// worker fallback, beside `openssl kdf` on the same machine. Prints one JSON line; exits 1 when a
// target is missed.
/* global process, console, URL, window, performance, setInterval, clearInterval */
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { lancerChromium } from './chromium.mjs';
import { createServer } from 'vite';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const PAGE = '/bench/comptes-harness/index.html';
const ITERATIONS = 600_000;
const PIN = '482913';
const SEL = '8f3a1c9e2b7d4f6a0c5e9b1d3f7a2c4e';
const CIBLE_RATIO_WEBCRYPTO = 1.5;
const CIBLE_RATIO_SECOURS = 8;
const PERIODE_MINUTERIE_MS = 50;
// A page that stays responsive lets its timer fire at least every quarter second.
const CIBLE_ECART_MAX_MS = 250;

function natif(iterations) {
  const args = ['kdf', '-keylen', '32', '-kdfopt', 'digest:SHA256', '-kdfopt', `pass:${PIN}`,
    '-kdfopt', `hexsalt:${SEL}`, '-kdfopt', `iter:${iterations}`, 'PBKDF2'];
  const debut = process.hrtime.bigint();
  const sortie = execFileSync('openssl', args, { encoding: 'utf8' });
  return { ms: Number(process.hrtime.bigint() - debut) / 1e6, hex: sortie.trim().replace(/:/g, '').toLowerCase() };
}

// The process start-up is not part of the derivation: measured with one iteration and taken off.
const demarrage = Math.min(...[0, 1, 2].map(() => natif(1).ms));
const mesureNative = natif(ITERATIONS);
const natifMs = Math.max(1, mesureNative.ms - demarrage);

const serveur = await createServer({
  root: RACINE,
  configFile: false,
  logLevel: 'error',
  cacheDir: 'build/vite-cache-comptes-banc',
  server: { host: '127.0.0.1', port: 0, strictPort: true, hmr: false, watch: null },
  optimizeDeps: { entries: [PAGE.slice(1)], include: ['@noble/hashes/pbkdf2.js', '@noble/hashes/sha2.js'] },
});
await serveur.listen();
const navigateur = await lancerChromium();

try {
  const page = await (await navigateur.newContext()).newPage();
  await page.goto(`http://127.0.0.1:${serveur.httpServer.address().port}${PAGE}`);
  await page.locator('body[data-pret="oui"]').waitFor({ state: 'attached' });

  const m = await page.evaluate(async ({ pin, sel, iterations, periode }) => {
    const d = window.kovaliDerivation;
    // Warm-up: the worker and the modules load outside the measured runs.
    await d.deriverSecours(pin, sel, 1);
    await d.deriverHachage(pin, sel, 1, 'webcrypto');

    let debut = performance.now();
    const webcrypto = await d.deriverHachage(pin, sel, iterations, 'webcrypto');
    const webcryptoMs = performance.now() - debut;

    let tops = 0;
    let dernier = performance.now();
    let ecartMax = 0;
    const minuterie = setInterval(() => {
      const t = performance.now();
      ecartMax = Math.max(ecartMax, t - dernier);
      dernier = t;
      tops++;
    }, periode);
    debut = performance.now();
    const secours = await d.deriverSecours(pin, sel, iterations);
    const secoursMs = performance.now() - debut;
    clearInterval(minuterie);
    ecartMax = Math.max(ecartMax, performance.now() - dernier);
    return { webcrypto, webcryptoMs, secours, secoursMs, tops, ecartMax };
  }, { pin: PIN, sel: SEL, iterations: ITERATIONS, periode: PERIODE_MINUTERIE_MS });

  const ratioWebcrypto = m.webcryptoMs / natifMs;
  const ratioSecours = m.secoursMs / natifMs;
  const identiques = m.webcrypto === mesureNative.hex && m.secours === mesureNative.hex;
  const atteintes = identiques && ratioWebcrypto <= CIBLE_RATIO_WEBCRYPTO && ratioSecours <= CIBLE_RATIO_SECOURS
    && m.ecartMax <= CIBLE_ECART_MAX_MS;
  console.log(JSON.stringify({
    banc: 'comptes',
    iterations: ITERATIONS,
    natif_openssl_ms: Math.round(natifMs),
    webcrypto_ms: Math.round(m.webcryptoMs),
    secours_worker_ms: Math.round(m.secoursMs),
    ratio_webcrypto: Number(ratioWebcrypto.toFixed(2)),
    cible_ratio_webcrypto_max: CIBLE_RATIO_WEBCRYPTO,
    ratio_secours: Number(ratioSecours.toFixed(2)),
    cible_ratio_secours_max: CIBLE_RATIO_SECOURS,
    resultats_identiques: identiques,
    minuterie_tops_pendant_secours: m.tops,
    minuterie_ecart_max_ms: Math.round(m.ecartMax),
    cible_ecart_max_ms: CIBLE_ECART_MAX_MS,
    cibles_atteintes: atteintes,
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  await serveur.close();
}
