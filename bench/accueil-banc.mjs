// The home screen's counts (real records per module, practice ones left out) measured in Chromium
// with 10 000 records in module1, a tenth of them practice records, beside the whole-table read the
// counts needed before they went through an index. Prints one JSON line; exits 1 when the target is missed.
/* global window, performance */
import { mesurerDansPage, publierMesures } from './harnais.mjs';

const PAGE = '/e2e/harness-store/index.html';
const NB_FICHES = 10_000;
const NB_FORMATION = 1_000;
const NB_MESURES = 15;
const CIBLE_COMPTES_MS = 20;

await mesurerDansPage(PAGE, 'accueil-banc', ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js'], async (page) => {
  const mesures = await page.evaluate(async ({ n, nFormation, nMesures }) => {
    const s = window.kovaliStore;
    const maintenant = new Date().toISOString();
    // Written in bulk, as a restore writes them: the counts are measured, not the writes.
    await s.dansTransaction(['cotisations_tontine'], async (tx) => {
      const table = tx.objectStore('cotisations_tontine');
      const ecritures = [];
      for (let i = 0; i < n; i++) {
        const formation = i < nFormation;
        ecritures.push(table.put(s.avecClesIndex('cotisations_tontine', {
          id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, op_uuid: `op-${i}`, version_enregistrement: 1,
          cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: formation,
          numero_recu: `REC-2026-${i}`, date_seance: '12/12/2026', nom_membre: `Membre ${i}`, nom_groupe: 'Tontine Femmes Marché Total',
          quantite: 2, prix_unitaire: 25000, montant_total: 50000, montant_verse: 40000, reste_a_payer: 10000, statut: 'Paiement partiel',
        })));
      }
      await Promise.all(ecritures);
    });

    const median = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];
    let comptes;
    const durees = [];
    for (let i = 0; i < nMesures; i++) {
      const debut = performance.now();
      comptes = await s.compterFichesParGenre();
      durees.push(performance.now() - debut);
      if (!comptes.ok) throw new Error(comptes.message);
    }
    // What the home counts cost when each table was read whole and filtered.
    const dureesLecture = [];
    let reellesLues = 0;
    for (let i = 0; i < 3; i++) {
      const debut = performance.now();
      reellesLues = 0;
      for (const table of ['cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours']) {
        const lu = await s.lireFiches(table);
        if (!lu.ok) throw new Error(lu.message);
        reellesLues += lu.valeur.filter((f) => f.est_formation !== true).length;
      }
      dureesLecture.push(performance.now() - debut);
    }
    return { comptes: comptes.valeur.cotisations_tontine, reellesLues, comptesMs: median(durees), lectureMs: median(dureesLecture) };
  }, { n: NB_FICHES, nFormation: NB_FORMATION, nMesures: NB_MESURES });

  const justes = mesures.comptes.reelles === NB_FICHES - NB_FORMATION && mesures.comptes.formation === NB_FORMATION
    && mesures.reellesLues === NB_FICHES - NB_FORMATION;
  const atteintes = justes && mesures.comptesMs < CIBLE_COMPTES_MS;
  publierMesures({
    banc: 'accueil',
    fiches_module1: NB_FICHES,
    dont_formation: NB_FORMATION,
    comptes_justes: justes,
    comptes_accueil_ms: Number(mesures.comptesMs.toFixed(2)),
    cible_comptes_accueil_ms_max: CIBLE_COMPTES_MS,
    lecture_complete_tables_ms: Math.round(mesures.lectureMs),
  }, atteintes);
});
