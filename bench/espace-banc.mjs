// The module workspace in Chromium with 10 000 records in module1: time from opening the module to
// the list shown, and from one keystroke in the search box to the updated list. Production build.
// Prints one JSON line; exits 1 when a target is missed.
/* global process, console, URL, document, performance, indexedDB, sessionStorage, requestAnimationFrame, setTimeout, MutationObserver, HTMLInputElement, Buffer, Event */
import { pbkdf2Sync, randomBytes } from 'node:crypto';
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { lancerChromium } from './chromium.mjs';
import { build, preview } from 'vite';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const SORTIE = '../build/interface-banc-espace';
const NB_FICHES = 10_000;
const CIBLE_OUVERTURE_MS = 500;
const CIBLE_FRAPPE_MS = 100;
const NB_FRAPPES = 5;

await build({ root: `${RACINE}interface`, configFile: `${RACINE}vite.config.ts`, logLevel: 'error', build: { outDir: SORTIE, emptyOutDir: true } });
const serveur = await preview({
  root: `${RACINE}interface`,
  configFile: `${RACINE}vite.config.ts`,
  logLevel: 'error',
  build: { outDir: SORTIE },
  preview: { host: '127.0.0.1', port: 0, strictPort: false },
});
const adresse = serveur.resolvedUrls.local[0];
const navigateur = await lancerChromium();

// The owner's PIN is derived here, natively: the benchmark measures the list, not the sign-in.
const sel = randomBytes(16).toString('hex');
const proprietaire = {
  id: 'banc-proprietaire', identifiant: 'banc', nom_affiche: 'banc', nom_complet: 'Banc', role: 'proprietaire',
  sel_hex: sel, pin_hash_hex: pbkdf2Sync('135790', Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex'),
  actif: true, cree_le: new Date().toISOString(),
};

const groupes = ['Tontine Femmes Marché Total', 'Tontine Commerçants Poto-Poto', 'Épargne Collègues Bureau'];
const statuts = ['Payée à temps', 'Paiement partiel', 'En retard (pénalité)', 'Avance validée'];

try {
  const page = await (await navigateur.newContext({ viewport: { width: 1366, height: 900 } })).newPage();
  await page.goto(adresse);
  await page.getByTestId('ecran-premier-demarrage').waitFor();
  await page.evaluate(
    async ({ proprietaire, n, groupes, statuts }) => {
      const bases = await indexedDB.databases();
      const nom = bases.find((b) => b.name?.startsWith('kovali_'))?.name;
      const db = await new Promise((ok, ko) => {
        const r = indexedDB.open(nom);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      await new Promise((ok, ko) => {
        const tx = db.transaction(['comptes', 'cotisations_tontine'], 'readwrite');
        tx.objectStore('comptes').put(proprietaire);
        const table = tx.objectStore('cotisations_tontine');
        for (let i = 0; i < n; i++) {
          const jour = String((i % 28) + 1).padStart(2, '0');
          const quantite = (i % 4) + 1;
          table.put({
            id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, op_uuid: `op-${i}`, version_enregistrement: 1,
            cree_le: new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString(), modifie_le: new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString(),
            est_exemple: false, est_formation: false,
            numero_recu: `REC-2026-${String(i).padStart(5, '0')}`, date_seance: `${jour}/11/2026`, date_echeance: `${jour}/12/2026`,
            nom_membre: `Membre cotisant n° ${i}`, nom_groupe: groupes[i % groupes.length], numero_tour: `Semaine ${i % 52}`,
            quantite, prix_unitaire: 25000, montant_total: quantite * 25000, montant_verse: 25000, reste_a_payer: (quantite - 1) * 25000,
            mode_paiement: 'Espèces (séance)', statut: statuts[i % statuts.length], observations: 'Cotisation de la séance du samedi.',
          });
        }
        tx.oncomplete = () => ok();
        tx.onerror = () => ko(tx.error);
      });
      db.close();
      sessionStorage.setItem('kovali-session-uid', proprietaire.id);
    },
    { proprietaire, n: NB_FICHES, groupes, statuts },
  );
  await page.reload();
  await page.getByTestId('accueil').waitFor();

  // Measured in the page, up to the frame that shows the change.
  const ouvertureMs = await page.evaluate(async () => {
    const peint = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const debut = performance.now();
    document.querySelector('[data-testid="nav-module1"]').click();
    await new Promise((ok) => {
      const voir = () => (document.querySelector('[data-testid="liste-module1"] tbody tr') ? ok() : requestAnimationFrame(voir));
      voir();
    });
    await peint();
    return performance.now() - debut;
  });

  // A person reads the list before typing: the searchable texts are prepared meanwhile.
  await page.waitForTimeout(1000);
  const frappes = [];
  for (const caractere of ['7', '77', '9', '12', '3'].slice(0, NB_FRAPPES)) {
    frappes.push(
      await page.evaluate(async (texte) => {
        const peint = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
        const champ = document.querySelector('[data-testid="recherche-module1"]');
        const compte = document.querySelector('.kovali-compte-ligne');
        const avant = compte.textContent;
        const change = new Promise((ok) => {
          const obs = new MutationObserver(() => {
            if (compte.textContent !== avant) {
              obs.disconnect();
              ok();
            }
          });
          obs.observe(compte, { characterData: true, childList: true, subtree: true });
        });
        const debut = performance.now();
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(champ, texte);
        champ.dispatchEvent(new Event('input', { bubbles: true }));
        await change;
        await peint();
        return performance.now() - debut;
      }, caractere),
    );
  }
  // The raw read of the table, for comparison: what the opening cannot go below on this machine.
  const lectureMs = await page.evaluate(async () => {
    const nom = (await indexedDB.databases()).find((b) => b.name?.startsWith('kovali_'))?.name;
    const db = await new Promise((ok, ko) => {
      const r = indexedDB.open(nom);
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    const debut = performance.now();
    await new Promise((ok, ko) => {
      const r = db.transaction(['cotisations_tontine']).objectStore('cotisations_tontine').getAll();
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    db.close();
    return performance.now() - debut;
  });
  const lignesAffichees = await page.locator('[data-testid="liste-module1"] tbody tr').count();

  const ouverture = Math.round(ouvertureMs);
  const frappeMax = Math.round(Math.max(...frappes));
  const frappeMediane = Math.round([...frappes].sort((a, b) => a - b)[Math.floor(frappes.length / 2)]);
  const atteintes = ouverture < CIBLE_OUVERTURE_MS && frappeMax < CIBLE_FRAPPE_MS;
  console.log(JSON.stringify({
    banc: 'espace',
    fiches_module1: NB_FICHES,
    ouverture_module_ms: ouverture,
    cible_ouverture_module_ms_max: CIBLE_OUVERTURE_MS,
    lecture_brute_table_ms: Math.round(lectureMs),
    frappe_recherche_ms_mediane: frappeMediane,
    frappe_recherche_ms_max: frappeMax,
    cible_frappe_recherche_ms_max: CIBLE_FRAPPE_MS,
    lignes_dessinees_apres_recherche: lignesAffichees,
    cibles_atteintes: atteintes,
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  await new Promise((ok) => serveur.httpServer.close(ok));
}
