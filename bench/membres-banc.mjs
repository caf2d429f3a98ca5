// The members' list (each member's figures across modules 1, 3, 4 and 5, sorted by arrears) measured
// in Chromium from 50 000 contributions in module1 for 500 members, with their directory cards,
// pots and emergency-fund operations: the four tables read as the screen reads them, then the
// accounts computed. The target is the computation's; the read is printed beside it (the browser's
// own IndexedDB, outside this code). Prints one JSON line; exits 1 when the target is missed or a figure is wrong.
/* global process, console, window, performance */
import { loadavg } from 'node:os';
import { lancerChromium } from './chromium.mjs';
import { ouvrirPagePrete, servirPage } from './harnais.mjs';

const PAGE = '/bench/membres-harness/index.html';
const NB_COTISATIONS = 50_000;
const NB_MEMBRES = 500;
const NB_LEVEES = 500;
const NB_CAISSE = 2_000;
const NB_MESURES = 9;
const CIBLE_CALCUL_MS = 300;

const { serveur, adresse } = await servirPage(PAGE, 'membres-banc', ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js']);
const navigateur = await lancerChromium();

try {
  const page = await ouvrirPagePrete(navigateur, adresse);

  const mesures = await page.evaluate(async ({ nCotisations, nMembres, nLevees, nCaisse, nMesures }) => {
    const s = window.kovaliStore;
    const { calculerComptes } = window.kovaliComptes;
    const maintenant = new Date().toISOString();
    const nom = (i) => `Membre ${String(i).padStart(3, '0')} Nkouka`;
    let n = 0;
    const fiche = (table, champs) => {
      n += 1;
      return s.avecClesIndex(table, {
        id: `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`, op_uuid: `op-${n}`, version_enregistrement: 1,
        cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: false, ...champs,
      });
    };
    // Written in bulk, as a restore writes them: the list is measured, not the writes.
    const ecrire = (table, lignes) => s.dansTransaction([table], async (tx) => {
      const t = tx.objectStore(table);
      await Promise.all(lignes.map((l) => t.put(l)));
    });
    await ecrire('cotisations_tontine', Array.from({ length: nCotisations }, (_, i) => {
      // Every tenth contribution is half paid; the spelling of the name varies as typed by hand.
      const partiel = i % 10 === 0;
      const m = i % nMembres;
      return fiche('cotisations_tontine', {
        numero_recu: `REC-2026-${i}`, date_seance: '12/12/2026', nom_membre: i % 3 === 0 ? `${nom(m).toUpperCase()} (Stand ${m})` : nom(m),
        nom_groupe: `Tontine ${m % 7}`, numero_tour: `Semaine ${i % 52}`, montant_total: 10000, montant_verse: partiel ? 5000 : 10000,
        reste_a_payer: partiel ? 5000 : 0, statut: partiel ? 'Paiement partiel' : 'Payé',
      });
    }));
    await ecrire('membres_tontine', Array.from({ length: nMembres }, (_, i) => fiche('membres_tontine', {
      nom_complet: nom(i), telephone: `+242 06 ${String(100000 + i).padStart(7, '0')}`, nom_garant: nom((i + 10) % nMembres), role_membre: 'Membre cotisant (1 part)',
    })));
    await ecrire('levees_rotatives', Array.from({ length: nLevees }, (_, i) => fiche('levees_rotatives', {
      code_tour: `LEV-${i}`, date_levee: '12/12/2026', beneficiaire: `${nom(i % nMembres)} (Tour #${i})`, nom_groupe: `Tontine ${i % 7}`,
      montant_total: 300000, montant_verse: 250000, reste_a_payer: 50000, statut: 'En cours de collecte',
    })));
    await ecrire('caisse_secours', Array.from({ length: nCaisse }, (_, i) => fiche('caisse_secours', {
      numero_piece: `CAI-${i}`, date_operation: '12/12/2026', type_operation: 'Prêt court terme accordé à un membre',
      libelle_operation: i % 4 === 0 ? `Collecte séance #${i}` : `Prêt urgence — ${nom(i % nMembres)}`, montant: 15000,
    })));

    const lire = async () => {
      const lus = await Promise.all(['cotisations_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours'].map((t) => s.lireFiches(t)));
      for (const l of lus) if (!l.ok) throw new Error(l.message);
      return { module1: lus[0].valeur, module3: lus[1].valeur, module4: lus[2].valeur, module5: lus[3].valeur };
    };
    const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];
    const liste = [];
    const calcul = [];
    let comptes = [];
    for (let i = 0; i < nMesures; i++) {
      const debut = performance.now();
      const fiches = await lire();
      const lu = performance.now();
      comptes = calculerComptes(fiches);
      const fin = performance.now();
      liste.push(fin - debut);
      calcul.push(fin - lu);
    }
    const premier = comptes[0];
    return {
      listeMs: mediane(liste), calculMs: mediane(calcul), lectureMs: mediane(liste.map((t, i) => t - calcul[i])),
      membres: comptes.length,
      retardTotal: comptes.reduce((t, c) => t + c.totaux.retard, 0),
      caisseTotal: comptes.reduce((t, c) => t + c.caisse.length, 0),
      leveesTotal: comptes.reduce((t, c) => t + c.levees.length, 0),
      premier: premier ? { cotisations: premier.cotisations.length, exposition: premier.totaux.exposition, telephone: premier.telephone } : null,
    };
  }, { nCotisations: NB_COTISATIONS, nMembres: NB_MEMBRES, nLevees: NB_LEVEES, nCaisse: NB_CAISSE, nMesures: NB_MESURES });

  // What the records above must give: every contribution counted once under its member, whatever its spelling.
  const justes = mesures.membres === NB_MEMBRES
    && mesures.retardTotal === (NB_COTISATIONS / 10) * 5000
    && mesures.caisseTotal === NB_CAISSE - NB_CAISSE / 4
    && mesures.leveesTotal === NB_LEVEES
    && mesures.premier?.cotisations === NB_COTISATIONS / NB_MEMBRES
    && mesures.premier.exposition > 0 && mesures.premier.telephone !== '';
  const atteintes = justes && mesures.calculMs < CIBLE_CALCUL_MS;
  console.log(JSON.stringify({
    banc: 'membres',
    fiches_module1: NB_COTISATIONS,
    membres: NB_MEMBRES,
    levees_module3: NB_LEVEES,
    operations_module5: NB_CAISSE,
    comptes_justes: justes,
    calcul_liste_membres_ms: Math.round(mesures.calculMs),
    cible_calcul_liste_membres_ms_max: CIBLE_CALCUL_MS,
    lecture_quatre_tables_ms: Math.round(mesures.lectureMs),
    ouverture_ecran_ms: Math.round(mesures.listeMs),
    cibles_atteintes: atteintes,
    // Figures taken on a busy machine are not comparable: the load is printed beside them.
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  await serveur.close();
}
