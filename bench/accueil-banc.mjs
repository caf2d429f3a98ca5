// The home screen's counts (real records per module, practice ones left out) measured in Chromium
// with 10 000 records in module1, a tenth of them practice records, beside the whole-table read the
// counts needed before they went through an index; and its money (the week's contributions, the
// arrears, the payouts), read once the members' totals are built. Prints one JSON line; exits 1 when
// a target is missed.
/* global window, performance */
import { mesurerDansPage, publierMesures } from './harnais.mjs';

const PAGE = '/e2e/harness-store/index.html';
const NB_FICHES = 10_000;
const NB_FORMATION = 1_000;
const NB_MESURES = 15;
const CIBLE_COMPTES_MS = 20;
const CIBLE_ARGENT_MS = 50;

await mesurerDansPage(PAGE, 'accueil-banc', ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js'], async (page) => {
  const mesures = await page.evaluate(async ({ n, nFormation, nMesures }) => {
    const s = window.kovaliStore;
    const maintenant = new Date().toISOString();
    const jour = new Date();
    const deux = (n) => String(n).padStart(2, '0');
    // One contribution in fifty on today's session: 200 this week, a large group's week; the week's
    // read costs what the week holds, whatever the table's size.
    const aujourdhui = `${deux(jour.getDate())}/${deux(jour.getMonth() + 1)}/${jour.getFullYear()}`;
    // Written in bulk, as a restore writes them: the counts are measured, not the writes.
    await s.dansTransaction(['cotisations_tontine'], async (tx) => {
      const table = tx.objectStore('cotisations_tontine');
      const ecritures = [];
      for (let i = 0; i < n; i++) {
        const formation = i < nFormation;
        ecritures.push(table.put(s.avecClesIndex('cotisations_tontine', {
          id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`, op_uuid: `op-${i}`, version_enregistrement: 1,
          cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: formation,
          numero_recu: `REC-2026-${i}`, date_seance: i % 50 === 0 ? aujourdhui : '12/01/2026', nom_membre: `Membre ${i % 400}`, nom_groupe: 'Tontine Femmes Marché Total',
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
    // The members' totals are built on first use (the members' screen or the home screen), then kept.
    const premiere = await window.kovaliComptes.lireArgentAccueil();
    if (!premiere.ok) throw new Error(premiere.message);
    const dureesArgent = [];
    let argent;
    for (let i = 0; i < nMesures; i++) {
      const debut = performance.now();
      argent = await window.kovaliComptes.lireArgentAccueil();
      dureesArgent.push(performance.now() - debut);
      if (!argent.ok) throw new Error(argent.message);
    }
    return {
      comptes: comptes.valeur.cotisations_tontine, reellesLues, comptesMs: median(durees), lectureMs: median(dureesLecture),
      argentMs: median(dureesArgent), semaine: argent.valeur.semaine.nombre, arrieres: argent.valeur.arrieres.montant,
    };
  }, { n: NB_FICHES, nFormation: NB_FORMATION, nMesures: NB_MESURES });

  const justes = mesures.comptes.reelles === NB_FICHES - NB_FORMATION && mesures.comptes.formation === NB_FORMATION
    && mesures.reellesLues === NB_FICHES - NB_FORMATION;
  // The first thousand are practice records and count nowhere: 180 real ones on today's session, 10 000 owed on each of the 9000 real ones.
  const argentJuste = mesures.semaine === (NB_FICHES - NB_FORMATION) / 50 && mesures.arrieres === (NB_FICHES - NB_FORMATION) * 10_000;
  const atteintes = justes && argentJuste && mesures.comptesMs < CIBLE_COMPTES_MS && mesures.argentMs < CIBLE_ARGENT_MS;
  publierMesures({
    banc: 'accueil',
    fiches_module1: NB_FICHES,
    dont_formation: NB_FORMATION,
    comptes_justes: justes,
    comptes_accueil_ms: Number(mesures.comptesMs.toFixed(2)),
    cible_comptes_accueil_ms_max: CIBLE_COMPTES_MS,
    lecture_complete_tables_ms: Math.round(mesures.lectureMs),
    argent_justes: argentJuste,
    argent_accueil_ms: Number(mesures.argentMs.toFixed(2)),
    cible_argent_accueil_ms_max: CIBLE_ARGENT_MS,
  }, atteintes);
});
