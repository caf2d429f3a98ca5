// Write path and journal verification measured in Chromium, on the browser's own IndexedDB.
// Prints one JSON line; exits 1 when a target is missed.
/* global process, console, URL, window, performance */
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { lancerChromium } from './chromium.mjs';
import { createServer } from 'vite';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const PAGE = '/e2e/harness-store/index.html';
const NB_UPSERTS = 1000;
const NB_ENTREES = 100_000;
const CIBLE_UPSERTS_PAR_S = 500;
const CIBLE_VERIFICATION_MS = 2000;

const serveur = await createServer({
  root: RACINE,
  configFile: false,
  logLevel: 'error',
  cacheDir: 'build/vite-cache-store-banc',
  server: { host: '127.0.0.1', port: 0, strictPort: true, hmr: false, watch: null },
  optimizeDeps: { entries: [PAGE.slice(1)], include: ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js'] },
});
await serveur.listen();
const navigateur = await lancerChromium();

try {
  const page = await (await navigateur.newContext()).newPage();
  await page.goto(`http://127.0.0.1:${serveur.httpServer.address().port}${PAGE}`);
  await page.locator('body[data-pret="oui"]').waitFor({ state: 'attached' });

  const mesures = await page.evaluate(async ({ nbUpserts, nbEntrees }) => {
    const s = window.kovaliStore;
    const echouer = (r) => {
      if (!r.ok) throw new Error(r.message);
      return r.valeur;
    };

    // One after the other, as a user or the team console saves them: each with its journal entry.
    const debut = performance.now();
    for (let i = 0; i < nbUpserts; i++) {
      echouer(await s.enregistrerFiche('cotisations_tontine', {
        numero_recu: `REC-2026-${i}`, nom_membre: `Membre ${i}`, quantite: 1, prix_unitaire: 5000, montant_verse: 5000,
      }));
    }
    const dureeUpserts = performance.now() - debut;

    // A long journal, chained as the append chains it, written in bulk.
    const existantes = echouer(await s.lireJournal());
    let precedent = existantes.at(-1);
    const base = Date.parse(precedent.horodatage) + 1;
    const entrees = [];
    for (let i = entrees.length + existantes.length; i < nbEntrees; i++) {
      const contenu = {
        hash_precedent: precedent.hash_courant,
        horodatage: new Date(base + i).toISOString(),
        utilisateur: 'proprietaire', action: 'MODIFICATION', cible: `cotisations_tontine:${i}`, details: 'version=2',
      };
      precedent = { id: s.nouvelUuid(), ...contenu, hash_courant: s.empreinteSha256(s.texteChaine(contenu)) };
      entrees.push(precedent);
    }
    echouer(await s.dansTransaction(['journal'], async (tx) => {
      const journal = tx.objectStore('journal');
      await Promise.all(entrees.map((e) => journal.add(e)));
    }).then(() => ({ ok: true }), (e) => ({ ok: false, message: String(e) })));

    const debutVerif = performance.now();
    const verification = echouer(await s.verifierChaineJournal());
    const dureeVerification = performance.now() - debutVerif;

    // The raw read of the journal table, for comparison: what verification cannot go below here.
    const bd = await s.ouvrirBase();
    const debutLecture = performance.now();
    await bd.transaction(['journal']).objectStore('journal').getAll();
    const dureeLecture = performance.now() - debutLecture;
    return { dureeUpserts, dureeVerification, dureeLecture, verification };
  }, { nbUpserts: NB_UPSERTS, nbEntrees: NB_ENTREES });

  const upsertsParS = Math.round((NB_UPSERTS / mesures.dureeUpserts) * 1000);
  const verificationMs = Math.round(mesures.dureeVerification);
  const atteintes = upsertsParS >= CIBLE_UPSERTS_PAR_S && verificationMs < CIBLE_VERIFICATION_MS
    && mesures.verification.intact && mesures.verification.total === NB_ENTREES;
  console.log(JSON.stringify({
    banc: 'store',
    upserts_journalises: NB_UPSERTS,
    upserts_journalises_par_s: upsertsParS,
    cible_upserts_journalises_par_s_min: CIBLE_UPSERTS_PAR_S,
    verification_entrees: mesures.verification.total,
    verification_intacte: mesures.verification.intact,
    verification_ms: verificationMs,
    lecture_brute_journal_ms: Math.round(mesures.dureeLecture),
    cible_verification_ms_max: CIBLE_VERIFICATION_MS,
    cibles_atteintes: atteintes,
    // Figures taken on a busy machine are not comparable: the load is printed beside them.
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  await serveur.close();
}
