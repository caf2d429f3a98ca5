// One automatic backup of 10 000 records, measured in Chromium on its own IndexedDB and WebCrypto:
// read the tables, seal them to the public key, encode the file for the host. No key derivation:
// an automatic backup needs none. A heartbeat in the page records the longest time the main thread
// was held while it ran. Then the host, in browser mode, writes that file durably into its default
// folder through the bridge, as on the desktop. Prints one JSON line; exits 1 when a target is missed.
/* global process, window, performance, MessageChannel, PerformanceObserver, Buffer, setTimeout */
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { mesurerDansPage, portLibre, publierMesures } from './harnais.mjs';

const PAGE = '/e2e/harness-store/index.html';
const NB_FICHES = 10_000;
const CIBLE_MS = 1500;
const CIBLE_BLOCAGE_MS = 50;

function appeler(port, jeton, commande, args) {
  const corps = Buffer.from(JSON.stringify({ commande, arguments: args }));
  return new Promise((resoudre, rejeter) => {
    const r = request({
      host: '127.0.0.1', port, path: '/__hote/invoke', method: 'POST',
      headers: { 'Content-Type': 'application/json', 'Content-Length': corps.length, 'X-Kovali-Jeton': jeton },
    }, (res) => {
      let texte = '';
      res.on('data', (d) => { texte += d; });
      res.on('end', () => resoudre(JSON.parse(texte)));
    });
    r.on('error', rejeter);
    r.end(corps);
  });
}

/** The host's durable write of the sealed file into its default automatic-backup folder. */
async function ecritureHote(nomFichier, contenuBase64) {
  const profil = mkdtempSync(join(tmpdir(), 'kovali-banc-auto-'));
  const port = await portLibre();
  const jeton = 'c'.repeat(64);
  const hote = spawn('build/kovali', ['--navigateur', '--port', String(port)], {
    env: { ...process.env, KOVALI_JETON: jeton, USERPROFILE: profil, LOCALAPPDATA: join(profil, 'AppData') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    await new Promise((resoudre, rejeter) => {
      hote.stdout.on('data', (d) => String(d).includes('Adresse') && resoudre());
      hote.on('exit', (code) => rejeter(new Error(`hôte arrêté (${code})`)));
    });
    const dossiers = await appeler(port, jeton, 'sauvegardes_auto_dossiers', {});
    const dossier = dossiers.resultat[0].chemin;
    const debut = performance.now();
    const reponse = await appeler(port, jeton, 'sauvegardes_auto_ecrire', { dossier, nomFichier, contenuBase64 });
    const ms = performance.now() - debut;
    const taille = statSync(join(dossier, nomFichier), { throwIfNoEntry: false })?.size ?? 0;
    return { ms, ok: reponse.ok === true, taille };
  } finally {
    hote.kill();
    rmSync(profil, { recursive: true, force: true });
  }
}

await mesurerDansPage(PAGE, 'sauvegarde-auto-banc', [
  'idb', '@noble/hashes/sha2.js', '@noble/hashes/utils.js', '@noble/hashes/pbkdf2.js', '@noble/hashes/hkdf.js', '@noble/ciphers/aes.js',
], async (page) => {
  await page.evaluate(async ({ n }) => {
    const s = window.kovaliStore;
    const tables = ['cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours'];
    const maintenant = new Date().toISOString();
    const fiche = (i) => ({
      id: `f-${String(i).padStart(8, '0')}`, op_uuid: `op-f-${i}`, version_enregistrement: 1,
      cree_le: maintenant, modifie_le: maintenant, est_exemple: false, est_formation: false,
      numero_recu: `REC-2026-${i}`, date_seance: '12/12/2026', nom_membre: `Maman Ngalula ${i}`, nom_groupe: 'Tontine Femmes Marché Total',
      numero_tour: 'Semaine 09 / 12', quantite: 2, prix_unitaire: 25000, montant_total: 50000, montant_verse: 40000,
      reste_a_payer: 10000, mode_paiement: 'Mobile Money', statut: 'Paiement partiel', observations: 'Reste à régler samedi.',
    });
    await s.dansTransaction(tables, async (tx) => {
      const ecritures = [];
      for (let i = 0; i < n; i++) ecritures.push(tx.objectStore(tables[i % tables.length]).put(s.avecClesIndex(tables[i % tables.length], fiche(i))));
      await Promise.all(ecritures);
    });
  }, { n: NB_FICHES });

  const mesure = await page.evaluate(async () => {
    const a = window.kovaliSauvegardeAuto;
    // The set-up's pair, made once beforehand (a low count: its derivation is not part of a backup).
    const paire = await a.scellee.creerPaireScellement('phrase du banc', {}, 1000);
    if (!paire.ok) throw new Error(paire.message);
    const fichiers = new Map();
    const hote = {
      dossiers: async () => ({ ok: true, valeur: [{ chemin: '/banc', libelle: 'Documents', defaut: true }] }),
      ajouterDossier: async () => ({ ok: false, message: '' }),
      retirerDossier: async () => ({ ok: false, message: '' }),
      ecrire: async (_d, nom, base64) => { fichiers.set(nom, base64); return { ok: true, valeur: nom }; },
      lister: async () => ({ ok: true, valeur: [...fichiers.keys()] }),
      supprimer: async (_d, nom) => ({ ok: true, valeur: fichiers.delete(nom) }),
    };
    const reelles = a.dependancesReelles();
    const deps = {
      ...reelles, hote, lirePaire: async () => paire.valeur, lireDerniere: async () => null, memoriserDerniere: async () => {},
    };
    // The heartbeat: a message posted to itself, its gaps are the main thread's blocks.
    let dernier = performance.now();
    let blocage = 0;
    let actif = true;
    const canal = new MessageChannel();
    canal.port1.onmessage = () => {
      const t = performance.now();
      blocage = Math.max(blocage, t - dernier);
      dernier = t;
      if (actif) canal.port2.postMessage(0);
    };
    let tacheLongue = 0;
    const observateur = new PerformanceObserver((liste) => { for (const e of liste.getEntries()) tacheLongue = Math.max(tacheLongue, e.duration); });
    observateur.observe({ type: 'longtask' });
    canal.port2.postMessage(0);
    await new Promise((r) => setTimeout(r, 50));
    const debut = performance.now();
    const bilan = await a.executerSauvegardeAuto('configuration', deps);
    const ms = performance.now() - debut;
    await new Promise((r) => setTimeout(r, 50));
    actif = false;
    observateur.disconnect();
    if (bilan.type !== 'faite') throw new Error(JSON.stringify(bilan));
    return { ms, blocage, tacheLongue, nom: bilan.nomFichier, base64: fichiers.get(bilan.nomFichier) };
  });

  const hote = await ecritureHote(mesure.nom, mesure.base64);
  const totalMs = mesure.ms + hote.ms;
  publierMesures({
    banc: 'sauvegarde-auto',
    fiches: NB_FICHES,
    page_ms: Math.round(mesure.ms),
    ecriture_hote_ms: Math.round(hote.ms),
    sauvegarde_auto_ms: Math.round(totalMs),
    cible_ms: CIBLE_MS,
    plus_long_blocage_ms: Math.round(mesure.blocage),
    plus_longue_tache_ms: Math.round(mesure.tacheLongue),
    cible_blocage_ms: CIBLE_BLOCAGE_MS,
    fichier_octets: hote.taille,
  }, hote.ok && hote.taille > 0 && totalMs < CIBLE_MS && mesure.blocage < CIBLE_BLOCAGE_MS);
});
