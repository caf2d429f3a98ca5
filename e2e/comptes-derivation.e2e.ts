// The credential derivation inside Chromium: WebCrypto, and the WebAssembly fallback running in its
// Web Worker, against published PBKDF2-HMAC-SHA-256 vectors on the derivation harness (served by its
// own Vite server, hence the plain Playwright test); then the fallback inside the application served
// by the host, under the host's content security policy, as a phone on plain HTTP runs it.
import { pbkdf2Sync } from 'node:crypto';
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { test, expect, type ConsoleMessage } from '@playwright/test';
import { createServer, type ViteDevServer } from 'vite';
import { JETON_E2E } from './constantes';
import { lireTable } from './comptes-outils';

const HARNAIS = '/bench/comptes-harness/index.html';
let serveur: ViteDevServer;
let url: string;

test.beforeAll(async () => {
  serveur = await createServer({
    root: fileURLToPath(new URL('..', import.meta.url)),
    configFile: false,
    logLevel: 'error',
    cacheDir: 'build/vite-cache-comptes-e2e',
    server: { host: '127.0.0.1', port: 0, strictPort: true, hmr: false, watch: null },
    optimizeDeps: { entries: [HARNAIS.slice(1)], include: ['@noble/hashes/pbkdf2.js', '@noble/hashes/sha2.js', '@noble/hashes/hmac.js'] },
  });
  await serveur.listen();
  url = `http://127.0.0.1:${(serveur.httpServer!.address() as AddressInfo).port}${HARNAIS}`;
});
test.afterAll(async () => {
  await serveur?.close();
});

const hex = (s: string) => Buffer.from(s, 'utf8').toString('hex');

test('WebCrypto and the worker fallback give the published values', async ({ page }) => {
  await page.goto(url);
  await expect(page.locator('body[data-pret="oui"]')).toBeAttached();
  const vecteurs = [
    { p: 'passwd', s: hex('salt'), c: 1, dk: '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc' },
    { p: 'Password', s: hex('NaCl'), c: 80_000, dk: '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56' },
  ];
  const obtenus = await page.evaluate(async (liste) => {
    const d = window.kovaliDerivation;
    const resultats = [];
    for (const v of liste) {
      resultats.push({
        webcrypto: await d.deriverHachage(v.p, v.s, v.c, 'webcrypto'),
        // The worker answers by request number: two at once must not swap their results.
        secours: await Promise.all([d.deriverSecours(v.p, v.s, v.c), d.deriverSecours(`${v.p}x`, v.s, v.c)]),
      });
    }
    return resultats;
  }, vecteurs);
  obtenus.forEach((o, i) => {
    expect(o.webcrypto).toBe(vecteurs[i]!.dk);
    expect(o.secours[0]).toBe(vecteurs[i]!.dk);
    expect(o.secours[1]).not.toBe(vecteurs[i]!.dk);
  });
});

test.describe('the application on the host without crypto.subtle', () => {
  test.describe.configure({ timeout: 120_000 });

  for (const { cas, sansWorker } of [
    { cas: 'in its Web Worker', sansWorker: false },
    { cas: 'on the page itself when there is no Worker', sansWorker: true },
  ]) {
    test(`the first run derives the owner's PIN ${cas}`, async ({ page }) => {
      await page.addInitScript((retirerWorker) => {
        Object.defineProperty(Crypto.prototype, 'subtle', { get: () => undefined });
        if (retirerWorker) Reflect.deleteProperty(globalThis, 'Worker');
      }, sansWorker);
      // A refused WebAssembly module falls back to plain JavaScript and says so in the console.
      const refus: string[] = [];
      const noter = (m: ConsoleMessage) => {
        if (/WebAssembly|Content Security Policy/i.test(m.text())) refus.push(m.text());
      };
      page.on('console', noter);
      page.on('worker', (w) => w.on('console', noter));
      await page.goto(`/?jeton=${JETON_E2E}`);
      expect(await page.evaluate(() => [typeof crypto.subtle, typeof Worker])).toEqual(['undefined', sansWorker ? 'undefined' : 'function']);

      await page.getByTestId('champ-identifiant').fill('Tresoriere');
      await page.getByTestId('champ-pin').fill('482913');
      await page.getByTestId('bouton-creer-proprietaire').click();
      await expect(page.getByTestId('accueil')).toBeVisible({ timeout: 60_000 });

      const [proprietaire] = await lireTable<{ sel_hex: string; pin_hash_hex: string }>(page, 'comptes');
      const attendu = pbkdf2Sync('482913', Buffer.from(proprietaire!.sel_hex, 'hex'), 600_000, 32, 'sha256').toString('hex');
      expect(proprietaire!.pin_hash_hex).toBe(attendu);
      expect(refus).toEqual([]);
    });
  }
});
