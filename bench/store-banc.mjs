// Write path and journal verification measured in Chromium, on the browser's own IndexedDB.
// Prints one JSON line; exits 1 when a target is missed.
/* global process, console, window, performance, IDBDatabase */
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { ARGUMENTS_CHROMIUM, lancerChromium } from './chromium.mjs';
import { ouvrirPagePrete, servirPage } from './harnais.mjs';

const PAGE = '/e2e/harness-store/index.html';
const NB_UPSERTS = 1000;
const NB_ENTREES = 100_000;
const CIBLE_UPSERTS_PAR_S = 500;
// On a profile kept on disk, where strict durability waits for the disk at each commit.
const NB_UPSERTS_DISQUE = 500;
const CIBLE_UPSERTS_DISQUE_STRICT_PAR_S = 200;
const CIBLE_VERIFICATION_MS = 2000;
// Verification against the bare read of the same journal: hashing must hide behind the reading.
const CIBLE_VERIFICATION_SUR_LECTURE_MAX = 1.1;

const { serveur, adresse } = await servirPage(PAGE, 'store-banc', ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js']);

/**
 * Journalled upserts per second on a browser profile on disk (a private context keeps IndexedDB in
 * memory, where durability means nothing). `relache` forces the engine's relaxed durability, to
 * show what strict costs.
 */
async function upsertsSurDisque(relache) {
  const dossier = mkdtempSync(join(tmpdir(), 'kovali-banc-store-'));
  const contexte = await chromium.launchPersistentContext(dossier, { executablePath: '/usr/bin/chromium', args: ARGUMENTS_CHROMIUM });
  try {
    const page = contexte.pages()[0] ?? (await contexte.newPage());
    if (relache) {
      await page.addInitScript(() => {
        const origine = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function (tables, mode, options) {
          return origine.call(this, tables, mode, { ...options, durability: 'relaxed' });
        };
      });
    }
    await page.goto(adresse);
    await page.locator('body[data-pret="oui"]').waitFor({ state: 'attached' });
    const duree = await page.evaluate(async (n) => {
      const s = window.kovaliStore;
      const debut = performance.now();
      for (let i = 0; i < n; i++) {
        const r = await s.enregistrerFiche('cotisations_tontine', { numero_recu: `REC-${i}`, nom_membre: `Membre ${i}`, montant_verse: 5000 });
        if (!r.ok) throw new Error(r.message);
      }
      return performance.now() - debut;
    }, NB_UPSERTS_DISQUE);
    return Math.round((NB_UPSERTS_DISQUE / duree) * 1000);
  } finally {
    await contexte.close();
    rmSync(dossier, { recursive: true, force: true });
  }
}

const upsertsDisqueStrict = await upsertsSurDisque(false);
const upsertsDisqueRelache = await upsertsSurDisque(true);
const navigateur = await lancerChromium();

try {
  const page = await ouvrirPagePrete(navigateur, adresse);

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
  const verificationSurLecture = Math.round((mesures.dureeVerification / mesures.dureeLecture) * 100) / 100;
  const atteintes = upsertsParS >= CIBLE_UPSERTS_PAR_S && verificationMs < CIBLE_VERIFICATION_MS
    && verificationSurLecture <= CIBLE_VERIFICATION_SUR_LECTURE_MAX
    && upsertsDisqueStrict >= CIBLE_UPSERTS_DISQUE_STRICT_PAR_S
    && mesures.verification.intact && mesures.verification.total === NB_ENTREES;
  console.log(JSON.stringify({
    banc: 'store',
    upserts_journalises: NB_UPSERTS,
    upserts_journalises_par_s: upsertsParS,
    cible_upserts_journalises_par_s_min: CIBLE_UPSERTS_PAR_S,
    upserts_disque_strict_par_s: upsertsDisqueStrict,
    upserts_disque_relache_par_s: upsertsDisqueRelache,
    cible_upserts_disque_strict_par_s_min: CIBLE_UPSERTS_DISQUE_STRICT_PAR_S,
    verification_entrees: mesures.verification.total,
    verification_intacte: mesures.verification.intact,
    verification_ms: verificationMs,
    lecture_brute_journal_ms: Math.round(mesures.dureeLecture),
    cible_verification_ms_max: CIBLE_VERIFICATION_MS,
    verification_sur_lecture: verificationSurLecture,
    cible_verification_sur_lecture_max: CIBLE_VERIFICATION_SUR_LECTURE_MAX,
    cibles_atteintes: atteintes,
    // Figures taken on a busy machine are not comparable: the load is printed beside them.
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  await serveur.close();
}
