// Backup export and restore of 10 000 records (time, file size) and the import of a 10 000-record
// sync package into a store of 10 000, measured in Chromium on its own IndexedDB and WebCrypto.
// The export's file then goes to the host through browser mode's bridge, as on the desktop.
// The 600 000-iteration derivation is timed apart: the targets are for the rest of the work.
// Beside each time, the CPU time of Chromium's processes (and of the host for the bridge): on a
// shared machine the wall time grows with the load, the CPU time much less.
// Prints one JSON line; exits 1 when a target is missed.
/* global process, window, performance, TextDecoder, Buffer, IDBKeyRange */
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { mesurerDansPage, portLibre, publierMesures } from './harnais.mjs';

/** CPU time (ms) of the given processes and all their descendants, from /proc. */
function tempsCpuMs(racines) {
  const enfants = new Map();
  const cpu = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const champs = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(champs[1]);
      if (!enfants.has(parent)) enfants.set(parent, []);
      enfants.get(parent).push(Number(d));
      // utime and stime, in clock ticks of 10 ms.
      cpu.set(Number(d), (Number(champs[11]) + Number(champs[12])) * 10);
    } catch {
      // Ended meanwhile.
    }
  }
  let total = 0;
  const pile = [...racines];
  while (pile.length) {
    const pid = pile.pop();
    total += cpu.get(pid) ?? 0;
    pile.push(...(enfants.get(pid) ?? []));
  }
  return total;
}

/** Chromium's processes are this process's descendants, Vite's server runs in this one. */
const cpuChromium = () => tempsCpuMs([process.pid]) - Math.round((process.cpuUsage().user + process.cpuUsage().system) / 1000);

/**
 * The host in browser mode, saving into a folder of its own: posts the bridge's body of a file save
 * of `longueurBase64` characters, as the page's bridge builds it, and times the answer.
 */
async function pontHote(longueurBase64, nomFichier) {
  const dossier = mkdtempSync(join(tmpdir(), 'kovali-banc-pont-'));
  const port = await portLibre();
  const jeton = 'b'.repeat(64);
  const hote = spawn('build/kovali', ['--navigateur', '--port', String(port)], {
    env: { ...process.env, KOVALI_JETON: jeton, USERPROFILE: dossier, LOCALAPPDATA: join(dossier, 'AppData') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    await new Promise((resoudre, rejeter) => {
      hote.stdout.on('data', (d) => String(d).includes('Adresse') && resoudre());
      hote.on('exit', (code) => rejeter(new Error(`hôte arrêté (${code})`)));
    });
    const corps = Buffer.from(JSON.stringify({
      commande: 'enregistrer_fichier_local',
      arguments: { dossierApp: 'KOVALI Moziba Pro', nomFichier, contenuBase64: 'QUJD'.repeat(Math.ceil(longueurBase64 / 4)).slice(0, longueurBase64), ouvrirApres: false },
    }));
    const cpuAvant = tempsCpuMs([hote.pid]);
    const debut = performance.now();
    const reponse = await new Promise((resoudre, rejeter) => {
      const r = request({
        host: '127.0.0.1', port, path: '/__hote/invoke', method: 'POST',
        headers: { 'Content-Type': 'application/json', 'Content-Length': corps.length, 'X-Kovali-Jeton': jeton },
      }, (res) => {
        let texte = '';
        res.on('data', (d) => { texte += d; });
        res.on('end', () => resoudre({ statut: res.statusCode, texte }));
      });
      r.on('error', rejeter);
      r.end(corps);
    });
    const ms = performance.now() - debut;
    const ecrit = statSync(join(dossier, 'Documents', 'KOVALI Moziba Pro', nomFichier), { throwIfNoEntry: false })?.size ?? 0;
    return { ms, cpuMs: tempsCpuMs([hote.pid]) - cpuAvant, statut: reponse.statut, ecrit, corps: corps.length };
  } finally {
    hote.kill();
    rmSync(dossier, { recursive: true, force: true });
  }
}

const PAGE = '/e2e/harness-store/index.html';
const NB_FICHES = 10_000;
const CIBLE_HORS_DERIVATION_MS = 3000;

await mesurerDansPage(PAGE, 'sauvegarde-banc', [
  'idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js', '@noble/hashes/pbkdf2.js', '@noble/ciphers/aes.js',
], async (page) => {
  // Runs one step in the page; its wall time is measured there, its CPU time here.
  const etape = async (fonction, argument) => {
    const avant = cpuChromium();
    const resultat = await page.evaluate(fonction, argument);
    return { ...resultat, cpuMs: cpuChromium() - avant };
  };

  await page.evaluate(async ({ n }) => {
    const s = window.kovaliStore;
    const tables = ['cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours'];
    const maintenant = new Date().toISOString();
    const fiche = (i, version, prefixe) => ({
      id: `${prefixe}-${String(i).padStart(8, '0')}`, op_uuid: `op-${prefixe}-${i}-${version}`, version_enregistrement: version,
      cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: false,
      numero_recu: `REC-2026-${i}`, date_seance: '12/12/2026', nom_membre: `Maman Ngalula ${i}`, nom_groupe: 'Tontine Femmes Marché Total',
      numero_tour: 'Semaine 09 / 12', quantite: 2, prix_unitaire: 25000, montant_total: 50000, montant_verse: 40000,
      reste_a_payer: 10000, mode_paiement: 'Mobile Money', statut: 'Paiement partiel', observations: 'Reste à régler samedi.',
    });
    window.banc = { tables, fiche, maintenant, n };
    // 10 000 records spread over the five tables, written in bulk: the backup is measured, not this.
    // Each with its index keys, as the store writes every record.
    await s.dansTransaction(tables, async (tx) => {
      const ecritures = [];
      for (let i = 0; i < n; i++) {
        const table = tables[i % tables.length];
        ecritures.push(tx.objectStore(table).put(s.avecClesIndex(table, fiche(i, 1, 'f'))));
      }
      await Promise.all(ecritures);
    });
  }, { n: NB_FICHES });

  // What the engine alone needs to write 10 000 such records in one transaction: the floor under
  // the restore's and the import's writes (written to throw-away ids, then removed).
  const plancher = await etape(async () => {
    const { tables, fiche, n } = window.banc;
    const s = window.kovaliStore;
    const fiches = Array.from({ length: n }, (_, i) => fiche(i, 1, 'plancher'));
    const debut = performance.now();
    await s.dansTransaction(tables, async (tx) => {
      await Promise.all(fiches.map((f, i) => tx.objectStore(tables[i % tables.length]).put(f)));
    });
    const ms = performance.now() - debut;
    await s.dansTransaction(tables, async (tx) => {
      await Promise.all(tables.map((t) => tx.objectStore(t).delete(IDBKeyRange.bound('plancher-', 'plancher-~'))));
    });
    return { ms };
  });

  const exporte = await etape(async () => {
    const b = window.kovaliSauvegarde;
    const etapes = {};
    let base64 = '';
    const services = { enregistrerFichier: async (_nom, _type, contenu) => { base64 = contenu; return { ok: true, message: 'ok' }; } };
    const debut = performance.now();
    const r = await b.exporterSauvegarde('phrase de banc', { structure: { nomOrganisme: 'Banc' }, services, surEtape: (e) => { etapes[e] = performance.now(); } });
    const fin = performance.now();
    if (!r.ok) throw new Error(r.message);
    window.banc.base64 = base64;
    // The steps are announced as they start: the derivation runs between these two.
    const derivationMs = etapes.chiffrement - etapes.derivation;
    return {
      ms: fin - debut, derivationMs, nomFichier: r.nomFichier, longueurBase64: base64.length,
      etapes: { lecture: etapes.derivation - etapes.lecture, chiffrement: etapes.enregistrement - etapes.chiffrement, enregistrement: fin - etapes.enregistrement },
    };
  });
  const pont = await pontHote(exporte.longueurBase64, exporte.nomFichier);
  // The file's text, as the restore dialog reads it from the chosen file (not timed).
  await page.evaluate(() => {
    window.banc.texte = new TextDecoder().decode(Uint8Array.fromBase64(window.banc.base64));
    window.banc.base64 = null;
  });

  // Restored twice: over the data it came from (nothing to write again), then into emptied tables,
  // as on a new computer after the old one was lost: there every record is written.
  const restaurer = () => etape(async () => {
    const b = window.kovaliSauvegarde;
    const etapes = {};
    const debut = performance.now();
    const r = await b.restaurerSauvegarde(window.banc.texte, 'phrase de banc', 'banc', { surEtape: (e) => { etapes[e] = performance.now(); } });
    const fin = performance.now();
    if (!r.ok) throw new Error(r.message);
    return {
      ms: fin - debut, derivationMs: etapes.dechiffrement - etapes.derivation, tailleFichier: window.banc.texte.length,
      lignes: r.valeur.bilan.lignesRestaurees,
      etapes: { lecture: etapes.derivation - debut, dechiffrement: etapes.comparaison - etapes.dechiffrement, comparaison: etapes.restauration - etapes.comparaison, ecriture: fin - etapes.restauration },
    };
  });
  const restaure = await restaurer();
  await page.evaluate(async () => {
    const { tables } = window.banc;
    await window.kovaliStore.dansTransaction(tables, (tx) => Promise.all(tables.map((t) => tx.objectStore(t).clear())));
  });
  const restaureVide = await restaurer();

  const importe = await etape(async () => {
    const { tables, fiche, maintenant, n } = window.banc;
    window.banc.texte = null;
    // A package from another installation: half of the stored records at a newer version, half new ones.
    const paquet = { version_format: 1, appareil_emetteur: 'banc', genere_le: maintenant, tables: {}, tombstones: [] };
    for (const t of tables) paquet.tables[t] = [];
    for (let i = 0; i < n; i++) paquet.tables[tables[i % tables.length]].push(i % 2 === 0 ? fiche(i, 2, 'f') : fiche(i, 1, 'p'));
    const textePaquet = JSON.stringify(paquet, null, 2);
    const debut = performance.now();
    const r = await window.kovaliSauvegarde.importerPaquetSync(textePaquet, 'banc');
    const ms = performance.now() - debut;
    if (!r.ok) throw new Error(r.message);
    const comptes = await Promise.all(tables.map((t) => window.kovaliStore.lireFiches(t)));
    return { ms, ajoutes: r.valeur.ajoutes, remplaces: r.valeur.remplaces, fiches: comptes.reduce((somme, c) => somme + (c.ok ? c.valeur.length : 0), 0) };
  });

  const exportHorsDerivation = exporte.ms - exporte.derivationMs + pont.ms;
  const restaurationHorsDerivation = restaure.ms - restaure.derivationMs;
  const restaurationVideHorsDerivation = restaureVide.ms - restaureVide.derivationMs;
  const cibles = {
    export: exportHorsDerivation < CIBLE_HORS_DERIVATION_MS && pont.statut === 200 && pont.ecrit === exporte.longueurBase64 / 4 * 3,
    restauration: restaurationHorsDerivation < CIBLE_HORS_DERIVATION_MS && restaure.lignes === NB_FICHES,
    restaurationVide: restaurationVideHorsDerivation < CIBLE_HORS_DERIVATION_MS && restaureVide.lignes === NB_FICHES,
    import: importe.ms < CIBLE_HORS_DERIVATION_MS && importe.fiches === NB_FICHES * 1.5,
  };
  const atteintes = cibles.export && cibles.restauration && cibles.restaurationVide && cibles.import;
  const arrondir = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, Math.round(v)]));
  publierMesures({
    banc: 'sauvegarde',
    fiches: NB_FICHES,
    derivation_600000_ms: Math.round(exporte.derivationMs),
    taille_fichier_octets: restaure.tailleFichier,
    // In the page, then the bridge: the host receives the base64 body, decodes it and writes the file.
    export_page_ms: Math.round(exporte.ms),
    export_page_cpu_ms: exporte.cpuMs,
    export_etapes_ms: arrondir(exporte.etapes),
    pont_hote_ms: Math.round(pont.ms),
    pont_hote_cpu_ms: pont.cpuMs,
    pont_hote_corps_octets: pont.corps,
    export_hors_derivation_ms: Math.round(exportHorsDerivation),
    cible_export_atteinte: cibles.export,
    restauration_ms: Math.round(restaure.ms),
    restauration_cpu_ms: restaure.cpuMs,
    restauration_etapes_ms: arrondir(restaure.etapes),
    restauration_hors_derivation_ms: Math.round(restaurationHorsDerivation),
    cible_restauration_atteinte: cibles.restauration,
    restauration_base_vide_ms: Math.round(restaureVide.ms),
    restauration_base_vide_cpu_ms: restaureVide.cpuMs,
    restauration_base_vide_etapes_ms: arrondir(restaureVide.etapes),
    restauration_base_vide_hors_derivation_ms: Math.round(restaurationVideHorsDerivation),
    cible_restauration_base_vide_atteinte: cibles.restaurationVide,
    import_paquet_ms: Math.round(importe.ms),
    import_paquet_cpu_ms: importe.cpuMs,
    import_paquet_ajoutes: importe.ajoutes,
    import_paquet_remplaces: importe.remplaces,
    cible_import_atteinte: cibles.import,
    plancher_10000_puts_ms: Math.round(plancher.ms),
    plancher_10000_puts_cpu_ms: plancher.cpuMs,
    cible_hors_derivation_ms_max: CIBLE_HORS_DERIVATION_MS,
  }, atteintes);
});
