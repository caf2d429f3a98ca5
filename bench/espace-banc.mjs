// The module workspace in Chromium with 10 000 and then 50 000 records in module1 (ten years of weekly
// receipts for a hundred members is 52 000): time from opening the module to its first rows on
// screen, to the whole list loaded, and from one keystroke in the search box to the updated list.
// The records are stored as an earlier version of the program stored them, so the opening after
// the upgrade also reads through the list index that the upgrade builds. Production build.
// Prints one JSON line; exits 1 when a target is missed.
/* global process, console, URL, document, performance, indexedDB, sessionStorage, requestAnimationFrame, setTimeout, MutationObserver, HTMLInputElement, Event, PerformanceObserver */
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { lancerChromium } from './chromium.mjs';
import { proprietaireBanc } from './harnais.mjs';
import { build, preview } from 'vite';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const SORTIE = '../build/interface-banc-espace';
const TAILLES = [10_000, 50_000];
const CIBLE_PREMIERES_LIGNES_MS = 150;
const CIBLE_FRAPPE_MS = 100;
// The schema version before the list index: the bench's records lack its keys, as an earlier
// program's did, and the opening of the database adds them.
const VERSION_SANS_INDEX_LISTE = 2;
const INDEX_AJOUTE = 'cle_liste';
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

const proprietaire = proprietaireBanc();

const groupes = ['Tontine Femmes Marché Total', 'Tontine Commerçants Poto-Poto', 'Épargne Collègues Bureau'];
const statuts = ['Payée à temps', 'Paiement partiel', 'En retard (pénalité)', 'Avance validée'];

async function mesurer(n) {
  const contexte = await navigateur.newContext({ viewport: { width: 1366, height: 900 } });
  const page = await contexte.newPage();
  page.setDefaultTimeout(600_000);
  await page.goto(adresse);
  await page.getByTestId('ecran-premier-demarrage').waitFor();
  await page.evaluate(
    async ({ proprietaire, n, groupes, statuts, version, indexAjoute }) => {
      const ouvrir = (nom, v, upgrade) =>
        new Promise((ok, ko) => {
          const r = v === undefined ? indexedDB.open(nom) : indexedDB.open(nom, v);
          if (upgrade) r.onupgradeneeded = () => upgrade(r.result);
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
      const nom = (await indexedDB.databases()).find((b) => b.name?.startsWith('kovali_'))?.name;
      // The schema as the program makes it, less the index the upgrade adds.
      const actuelle = await ouvrir(nom);
      const schema = [...actuelle.objectStoreNames].map((table) => {
        const magasin = actuelle.transaction(table).objectStore(table);
        const index = [...magasin.indexNames].filter((i) => i !== indexAjoute).map((i) => [i, magasin.index(i).keyPath]);
        return { table, cle: magasin.keyPath, index };
      });
      actuelle.close();
      await new Promise((ok, ko) => {
        const r = indexedDB.deleteDatabase(nom);
        r.onsuccess = () => ok();
        r.onerror = () => ko(r.error);
      });
      const db = await ouvrir(nom, version, (base) => {
        for (const t of schema) {
          const magasin = base.createObjectStore(t.table, { keyPath: t.cle });
          for (const [i, chemin] of t.index) magasin.createIndex(i, chemin, { unique: false });
        }
      });
      await new Promise((ok, ko) => {
        const tx = db.transaction(['comptes', 'cotisations_tontine'], 'readwrite');
        tx.objectStore('comptes').put(proprietaire);
        const table = tx.objectStore('cotisations_tontine');
        const debut = Date.UTC(2016, 0, 2);
        const deux = (x) => String(x).padStart(2, '0');
        for (let i = 0; i < n; i++) {
          // A hundred receipts per weekly session, one session a week.
          const seance = new Date(debut + Math.floor(i / 100) * 7 * 86_400_000);
          const date = `${deux(seance.getUTCDate())}/${deux(seance.getUTCMonth() + 1)}/${seance.getUTCFullYear()}`;
          const quantite = (i % 4) + 1;
          const instant = new Date(debut + i * 60000).toISOString();
          table.put({
            id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, op_uuid: `op-${i}`, version_enregistrement: 1,
            cree_le: instant, modifie_le: instant, est_exemple: false, est_formation: false,
            numero_recu: `REC-${String(i).padStart(6, '0')}`, date_seance: date, date_echeance: date,
            nom_membre: `Membre cotisant n° ${i % 100}`, nom_groupe: groupes[i % groupes.length], numero_tour: `Semaine ${Math.floor(i / 100) % 52}`,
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
    { proprietaire, n, groupes, statuts, version: VERSION_SANS_INDEX_LISTE, indexAjoute: INDEX_AJOUTE },
  );
  // The upgrade keys every record once; not part of the figures.
  const debutMiseANiveau = Date.now();
  await page.reload();
  await page.getByTestId('accueil').waitFor();
  const miseANiveauMs = Date.now() - debutMiseANiveau;

  // Measured in the page: up to the frame that shows the first rows, then the whole list loaded,
  // with the longest task of the page meanwhile (what a keystroke could wait behind).
  const ouverture = await page.evaluate(async () => {
    const peint = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const attendre = (condition) =>
      new Promise((ok) => {
        const voir = () => (condition() ? ok() : requestAnimationFrame(voir));
        voir();
      });
    let tacheMax = 0;
    const observateur = new PerformanceObserver((liste) => {
      for (const e of liste.getEntries()) tacheMax = Math.max(tacheMax, e.duration);
    });
    observateur.observe({ type: 'longtask' });
    const debut = performance.now();
    document.querySelector('[data-testid="nav-module1"]').click();
    const lignes = () => [...document.querySelectorAll('[data-testid="liste-module1"] tbody tr')].map((tr) => tr.dataset.id);
    await attendre(() => document.querySelector('[data-testid="liste-module1"] tbody tr'));
    const avance = lignes();
    await peint();
    const premieresLignes = performance.now() - debut;
    await attendre(() => /élément/.test(document.querySelector('.kovali-compte-ligne')?.textContent ?? ''));
    await peint();
    const complet = performance.now() - debut;
    observateur.disconnect();
    // The rows read ahead must be the very first rows of the whole list.
    const finale = lignes();
    const communes = Math.min(avance.length, finale.length);
    const identiques = communes > 0 && avance.slice(0, communes).every((id, i) => id === finale[i]);
    return { premieresLignes, complet, tacheMax, lignesAvance: avance.length, identiques };
  });

  // A person reads the list before typing: the searchable texts are prepared meanwhile.
  await page.waitForTimeout(1500);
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
  // The raw read of the whole table, for comparison: what an opening that waits for it cannot go below.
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
  await contexte.close();

  const premieresLignes = Math.round(ouverture.premieresLignes);
  const frappeMax = Math.round(Math.max(...frappes));
  return {
    fiches_module1: n,
    premieres_lignes_ms: premieresLignes,
    premieres_lignes_dessinees: ouverture.lignesAvance,
    premieres_lignes_identiques_a_la_liste_complete: ouverture.identiques,
    liste_complete_ms: Math.round(ouverture.complet),
    tache_longue_max_pendant_chargement_ms: Math.round(ouverture.tacheMax),
    lecture_brute_table_ms: Math.round(lectureMs),
    frappe_recherche_ms_mediane: Math.round([...frappes].sort((a, b) => a - b)[Math.floor(frappes.length / 2)]),
    frappe_recherche_ms_max: frappeMax,
    lignes_dessinees_apres_recherche: lignesAffichees,
    mise_a_niveau_base_ms: miseANiveauMs,
    premieres_lignes_cible_atteinte: premieresLignes < CIBLE_PREMIERES_LIGNES_MS,
    frappe_cible_atteinte: frappeMax < CIBLE_FRAPPE_MS,
  };
}

try {
  const mesures = [];
  for (const n of TAILLES) mesures.push(await mesurer(n));
  const atteintes = mesures.every((m) => m.premieres_lignes_cible_atteinte && m.frappe_cible_atteinte && m.premieres_lignes_identiques_a_la_liste_complete);
  console.log(JSON.stringify({
    banc: 'espace',
    cible_premieres_lignes_ms_max: CIBLE_PREMIERES_LIGNES_MS,
    cible_frappe_recherche_ms_max: CIBLE_FRAPPE_MS,
    mesures,
    cibles_atteintes: atteintes,
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  await new Promise((ok) => serveur.httpServer.close(ok));
}
