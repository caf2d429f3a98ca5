// The credential derivation inside Chromium: WebCrypto, and the @noble fallback running in its Web
// Worker, against published PBKDF2-HMAC-SHA-256 vectors. The page is the derivation harness served
// by its own Vite server, hence the plain Playwright test rather than the application fixture.
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { test, expect } from '@playwright/test';
import { createServer, type ViteDevServer } from 'vite';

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
    optimizeDeps: { entries: [HARNAIS.slice(1)], include: ['@noble/hashes/pbkdf2.js', '@noble/hashes/sha2.js'] },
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
