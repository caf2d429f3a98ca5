// What the browser benchmarks share: the test pages served by Vite, a page opened until it says it
// is ready, a free loopback port for a host of their own, an owner whose PIN is derived here, and
// a database seeded with accounts and records.
/* global Buffer, URL, console, process, indexedDB, sessionStorage */
import { spawn } from 'node:child_process';
import { pbkdf2Sync, randomBytes } from 'node:crypto';
import { createServer as serveurTcp } from 'node:net';
import { loadavg } from 'node:os';
import { join } from 'node:path';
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

/**
 * Writes `comptes` and `n` contribution records straight into the page's database, and signs the first
 * account in for the tab: the page is on its first-start screen, and is reloaded by the caller.
 */
export async function semerDonnees(page, comptes, n) {
  await page.evaluate(
    async ({ comptes, n }) => {
      const nom = (await indexedDB.databases()).find((b) => b.name?.startsWith('kovali_'))?.name;
      const db = await new Promise((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      await new Promise((ok, ko) => {
        const tx = db.transaction(['comptes', 'cotisations_tontine'], 'readwrite');
        for (const c of comptes) tx.objectStore('comptes').put(c);
        const table = tx.objectStore('cotisations_tontine');
        for (let i = 0; i < n; i++) {
          const jour = String((i % 28) + 1).padStart(2, '0');
          table.put({
            id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, op_uuid: `op-${i}`, version_enregistrement: 1,
            cree_le: new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString(), modifie_le: new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString(),
            est_exemple: false, est_formation: false,
            numero_recu: `REC-2026-${String(i).padStart(5, '0')}`, date_seance: `${jour}/11/2026`, date_echeance: `${jour}/12/2026`,
            nom_membre: `Membre cotisant n° ${i}`, nom_groupe: 'Tontine Femmes Marché Total', numero_tour: `Semaine ${i % 52}`,
            quantite: 2, prix_unitaire: 25000, montant_total: 50000, montant_verse: 25000, reste_a_payer: 25000,
            mode_paiement: 'Espèces (séance)', statut: 'Paiement partiel', observations: 'Cotisation de la séance du samedi, reçu remis en main propre.',
          });
        }
        tx.oncomplete = () => ok();
        tx.onerror = () => ko(tx.error);
      });
      db.close();
      sessionStorage.setItem('kovali-session-uid', comptes[0].id);
    },
    { comptes, n },
  );
}

/**
 * The owner's program in browser mode on a free port, with `jeton` and its files under `profil`, once it
 * has printed its address.
 */
export async function lancerHote(profil, jeton) {
  const port = await portLibre();
  const hote = spawn(`${RACINE}build/kovali`, ['--navigateur', '--port', String(port)], {
    env: { ...process.env, KOVALI_JETON: jeton, USERPROFILE: profil, HOME: profil, LOCALAPPDATA: join(profil, 'AppData'), DISPLAY: '', WAYLAND_DISPLAY: '' },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await new Promise((ok, ko) => {
    hote.once('exit', (code) => ko(new Error(`hôte arrêté (${code})`)));
    hote.stdout.on('data', (d) => String(d).includes('Adresse') && ok());
  });
  return { hote, port };
}
