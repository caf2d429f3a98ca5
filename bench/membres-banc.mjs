// The members' list (each member's figures across modules 1, 3, 4 and 5, sorted by arrears) measured
// in Chromium from 50 000 contributions in module1 for 500 members, with their directory cards,
// pots and emergency-fund operations: the screen's own reads (each member's running totals and the
// three small modules) and the accounts computed from them, up to what the list shows. Beside it: the
// first visit, which computes the totals from every contribution; the contributions read after the
// list is shown; and one contribution saved, totals included. Prints one JSON line; exits 1 when the
// target is missed or a figure is wrong.
/* global window, performance */
import { mesurerDansPage, publierMesures } from './harnais.mjs';

const NB_COTISATIONS = 50_000;
const NB_MEMBRES = 500;
const NB_LEVEES = 500;
const NB_CAISSE = 2_000;
const NB_MESURES = 9;
const CIBLE_LISTE_MS = 300;

const mesures = await mesurerDansPage('/e2e/harness-store/index.html', 'membres-banc', ['idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js'], (page) =>
  page.evaluate(async ({ nCotisations, nMembres, nLevees, nCaisse, nMesures }) => {
    const s = window.kovaliStore;
    const c = window.kovaliComptes;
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

    const valeur = (r) => {
      if (!r.ok) throw new Error(r.message);
      return r.valeur;
    };
    // What the list shows, as the screen reads and computes it.
    const ouvrirListe = async () => {
      const sources = valeur(await c.lireSourcesComptes());
      return { sources, comptes: c.comptesDe(sources) };
    };
    const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];
    const chrono = async (f) => {
      const debut = performance.now();
      const r = await f();
      return [performance.now() - debut, r];
    };

    // The bulk write went around the write paths: the first visit finds no totals and computes them.
    const [premiereMs, premiere] = await chrono(ouvrirListe);
    const liste = [];
    let ouverte = premiere;
    for (let i = 0; i < nMesures; i++) {
      const [ms, r] = await chrono(ouvrirListe);
      liste.push(ms);
      ouverte = r;
    }
    const [lignesMs, completes] = await chrono(async () => valeur(await c.completerSourcesComptes(ouverte.sources)));

    // The list from the totals must say what the accounts computed from every record say.
    const resume = (comptes) => JSON.stringify(comptes.map((x) => [x.cle, x.nom, x.telephone, x.totaux, x.groupesEnRetard, x.levees.length, x.caisse.length]));
    const [calculMs, complets] = await chrono(async () => c.calculerComptes({ ...completes, module1: completes.lignesCotisations }));
    const memeListe = resume(ouverte.comptes) === resume(complets) && resume(premiere.comptes) === resume(complets) && completes.cotisations === ouverte.sources.cotisations;

    // One contribution saved through the write path moves its member's figures at once.
    const premier = ouverte.comptes[0];
    const enregistrements = [];
    for (let i = 0; i < 5; i++) {
      const [ms] = await chrono(async () => valeur(await s.enregistrerFiche('cotisations_tontine', {
        numero_recu: `REC-BANC-${i}`, nom_membre: premier.nom, montant_total: 10000, montant_verse: 4000, reste_a_payer: 6000,
      })));
      enregistrements.push(ms);
    }
    const apres = (await ouvrirListe()).comptes.find((x) => x.cle === premier.cle);

    return {
      premiereMs, listeMs: mediane(liste), lignesMs, calculMs, enregistrementMs: mediane(enregistrements), memeListe,
      lignesLues: completes.lignesCotisations.length,
      retardSuivi: apres.totaux.retard - premier.totaux.retard,
      membres: ouverte.comptes.length,
      retardTotal: ouverte.comptes.reduce((t, x) => t + x.totaux.retard, 0),
      caisseTotal: ouverte.comptes.reduce((t, x) => t + x.caisse.length, 0),
      leveesTotal: ouverte.comptes.reduce((t, x) => t + x.levees.length, 0),
      premier: { cotisations: complets.find((x) => x.cle === premier.cle).cotisations.length, exposition: premier.totaux.exposition, telephone: premier.telephone },
    };
  }, { nCotisations: NB_COTISATIONS, nMembres: NB_MEMBRES, nLevees: NB_LEVEES, nCaisse: NB_CAISSE, nMesures: NB_MESURES }),
);

// What the records above must give: every contribution counted once under its member, whatever its spelling.
const justes = mesures.memeListe
  && mesures.membres === NB_MEMBRES
  && mesures.lignesLues === NB_COTISATIONS
  && mesures.retardTotal === (NB_COTISATIONS / 10) * 5000
  && mesures.caisseTotal === NB_CAISSE - NB_CAISSE / 4
  && mesures.leveesTotal === NB_LEVEES
  && mesures.premier.cotisations === NB_COTISATIONS / NB_MEMBRES
  && mesures.premier.exposition > 0 && mesures.premier.telephone !== ''
  && mesures.retardSuivi === 5 * 6000;
publierMesures({
  banc: 'membres',
  fiches_module1: NB_COTISATIONS,
  membres: NB_MEMBRES,
  levees_module3: NB_LEVEES,
  operations_module5: NB_CAISSE,
  comptes_justes: justes,
  ouverture_liste_membres_ms: Math.round(mesures.listeMs),
  cible_ouverture_liste_membres_ms_max: CIBLE_LISTE_MS,
  premiere_visite_calcul_des_cumuls_ms: Math.round(mesures.premiereMs),
  lecture_des_cotisations_apres_affichage_ms: Math.round(mesures.lignesMs),
  calcul_depuis_toutes_les_fiches_ms: Math.round(mesures.calculMs),
  enregistrement_cotisation_ms: Number(mesures.enregistrementMs.toFixed(1)),
}, justes && mesures.listeMs < CIBLE_LISTE_MS);
