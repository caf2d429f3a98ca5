// Documents: time to the first PDF (generator and fonts loaded on demand), PDF time for lists of
// 100 and 1 000 records in Chromium, and the gzip sizes of the application's start-up script and of
// the PDF chunks. Prints one JSON line; exits 1 when a target is missed.
/* global process, console, URL, window */
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { lancerChromium } from './chromium.mjs';
import { ouvrirPagePrete } from './harnais.mjs';
import { build, preview } from 'vite';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const CIBLE_MILLE_MS = 4000;
const CIBLE_DEMARRAGE_GZIP = 300 * 1024;

const silencieux = { logLevel: 'error', configFile: false };

// The application as shipped, in a folder of our own.
const dossierApp = join(RACINE, 'build/banc-documents-app');
await build({ ...silencieux, configFile: join(RACINE, 'vite.config.ts'), build: { outDir: dossierApp, emptyOutDir: true } });
const index = readFileSync(join(dossierApp, 'index.html'), 'utf8');
const demarrage = [...index.matchAll(/<script[^>]+src="\.?\/?([^"]+\.js)"/g)].map((m) => m[1]);
const gz = (f) => gzipSync(readFileSync(join(dossierApp, f))).length;
const demarrageGzip = demarrage.reduce((s, f) => s + gz(f), 0);
const assets = readdirSync(join(dossierApp, 'assets'));
const morceauxPdf = assets.filter((f) => /^(pdfmake|vfs_fonts)[-.].*\.js$/.test(f)).map((f) => `assets/${f}`);
const pdfGzip = morceauxPdf.reduce((s, f) => s + gz(f), 0);
// Markers of the generator (its PDF library) and of the fonts (the TrueType header in base64).
const MARQUEURS = ['PDFKit', 'AAEAAAARAQAABAAQR0RFR'];
const demarrageSansPdf = demarrage.every((f) => MARQUEURS.every((m) => !readFileSync(join(dossierApp, f), 'utf8').includes(m)));

// The benchmark page, built for production like the application.
const dossierBanc = join(RACINE, 'build/banc-documents-page');
await build({
  ...silencieux,
  root: join(RACINE, 'bench/documents-harness'),
  base: './',
  build: { outDir: dossierBanc, emptyOutDir: true, target: 'es2022', chunkSizeWarningLimit: 4000 },
});
const serveur = await preview({ ...silencieux, root: RACINE, build: { outDir: dossierBanc }, preview: { host: '127.0.0.1', port: 0 } });
const navigateur = await lancerChromium();
let mesures;
try {
  const page = await ouvrirPagePrete(navigateur, serveur.resolvedUrls.local[0]);
  mesures = await page.evaluate(() => window.kovaliBancDocuments());
} finally {
  await navigateur.close();
  await serveur.close();
}

const resultat = {
  banc: 'documents',
  ...mesures,
  demarrage_gzip_octets: demarrageGzip,
  pdf_morceaux_gzip_octets: pdfGzip,
  pdf_hors_demarrage: demarrageSansPdf && morceauxPdf.length === 2,
  cible_liste_1000_ms: CIBLE_MILLE_MS,
  // Timings scale with the machine's load: report it beside them.
  charge_1min: Number(loadavg()[0].toFixed(1)),
  coeurs: cpus().length,
  cible_demarrage_gzip_octets: CIBLE_DEMARRAGE_GZIP,
};
console.log(JSON.stringify(resultat));
if (!(mesures.liste_1000_ms < CIBLE_MILLE_MS && demarrageGzip < CIBLE_DEMARRAGE_GZIP && resultat.pdf_hors_demarrage)) process.exit(1);
