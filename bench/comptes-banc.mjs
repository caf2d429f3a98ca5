// 600 000-iteration PBKDF2-HMAC-SHA-256 derivations in Chromium, with WebCrypto and with the worker
// fallback (WebAssembly), beside `openssl kdf` on the same machine. Each is run three times, the
// native and browser runs interleaved, and compared by their medians so that a burst of load on a
// shared machine weighs on neither side alone. Prints one JSON line; exits 1 when a target is missed.
/* global process, window, performance, setInterval, clearInterval */
import { execFileSync } from 'node:child_process';
import { mesurerDansPage, publierMesures } from './harnais.mjs';

const PAGE = '/bench/comptes-harness/index.html';
const ITERATIONS = 600_000;
const PIN = '482913';
const SEL = '8f3a1c9e2b7d4f6a0c5e9b1d3f7a2c4e';
const CIBLE_RATIO_WEBCRYPTO = 1.5;
// A phone on plain HTTP derives four times at its first access.
const CIBLE_RATIO_SECOURS = 2.5;
const MESURES = 3;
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

const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];

// The process start-up is not part of the derivation: measured with one iteration and taken off.
const demarrage = Math.min(...[0, 1, 2].map(() => natif(1).ms));
function mesurerNatif() {
  const m = natif(ITERATIONS);
  return { ms: Math.max(1, m.ms - demarrage), hex: m.hex };
}

await mesurerDansPage(PAGE, 'comptes-banc', ['@noble/hashes/pbkdf2.js', '@noble/hashes/sha2.js', '@noble/hashes/hmac.js'], async (page) => {
  await page.evaluate(async ({ pin, sel }) => {
    const d = window.kovaliDerivation;
    // Warm-up: the worker and the modules load outside the measured runs.
    await d.deriverSecours(pin, sel, 1);
    await d.deriverHachage(pin, sel, 1, 'webcrypto');
  }, { pin: PIN, sel: SEL });

  const natifs = [];
  const mesures = [];
  for (let i = 0; i < MESURES; i++) {
    natifs.push(mesurerNatif());
    mesures.push(await page.evaluate(async ({ pin, sel, iterations, periode }) => {
      const d = window.kovaliDerivation;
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
    }, { pin: PIN, sel: SEL, iterations: ITERATIONS, periode: PERIODE_MINUTERIE_MS }));
  }

  const natifMs = mediane(natifs.map((n) => n.ms));
  const webcryptoMs = mediane(mesures.map((m) => m.webcryptoMs));
  const secoursMs = mediane(mesures.map((m) => m.secoursMs));
  const ecartMax = Math.max(...mesures.map((m) => m.ecartMax));
  const ratioWebcrypto = webcryptoMs / natifMs;
  const ratioSecours = secoursMs / natifMs;
  const identiques = mesures.every((m) => m.webcrypto === natifs[0].hex && m.secours === natifs[0].hex);
  const secoursAtteinte = ratioSecours <= CIBLE_RATIO_SECOURS;
  const atteintes = identiques && ratioWebcrypto <= CIBLE_RATIO_WEBCRYPTO && secoursAtteinte
    && ecartMax <= CIBLE_ECART_MAX_MS;
  publierMesures({
    banc: 'comptes',
    iterations: ITERATIONS,
    mesures: MESURES,
    natif_openssl_ms: Math.round(natifMs),
    webcrypto_ms: Math.round(webcryptoMs),
    secours_worker_ms: Math.round(secoursMs),
    secours_worker_premiere_ms: Math.round(mesures[0].secoursMs),
    ratio_webcrypto: Number(ratioWebcrypto.toFixed(2)),
    cible_ratio_webcrypto_max: CIBLE_RATIO_WEBCRYPTO,
    ratio_secours: Number(ratioSecours.toFixed(2)),
    cible_ratio_secours_max: CIBLE_RATIO_SECOURS,
    cible_ratio_secours_atteinte: secoursAtteinte,
    resultats_identiques: identiques,
    minuterie_tops_pendant_secours: mesures.reduce((n, m) => n + m.tops, 0),
    minuterie_ecart_max_ms: Math.round(ecartMax),
    cible_ecart_max_ms: CIBLE_ECART_MAX_MS,
  }, atteintes);
});
