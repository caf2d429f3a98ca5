// Power cuts at random instants. The host's data folder (strict mode) and the folders of Chromium's
// profile that hold the owner's database live on kovali_coupure_fs; two phones send changes to the
// team server over HTTP while the owner records and edits contributions through the real screens;
// then the host and Chromium are killed (SIGKILL), everything not synced is forgotten, and both
// start again. After each cut: every file the host wrote parses; once the console has pulled,
// every change answered 200 to a phone and every save the owner saw confirmed is in the store
// exactly once; the journal verifies. Stops after --coupures cuts or --duree-max-s seconds,
// whichever comes first.
//
//   node bench/coupures-campagne.mjs [--coupures N] [--duree-max-s S] [--graine G] [--banc] [--noms-durables] [--navigateur-strict]
//
// Without --banc: prints one line per cut and a summary, exits 1 on any loss, duplicate or
// unreadable file (make test). With --banc: also measures the phones' and the owner's save times
// without cuts, with the folder fsync and without it (KOVALI_ESSAI_SANS_FSYNC_DOSSIER=1, a
// measurement switch), and prints the `coupures` JSON line (make bench). --noms-durables keeps every
// name (to tell name faults from data faults); KOVALI_COUPURES_TRACE=1 prints each step's time;
// KOVALI_COUPURES_DIAGNOSTIC=DOSSIER keeps what the first finding needs to be studied.
/* global process, console, URL, indexedDB, sessionStorage, fetch, AbortController, setTimeout, clearTimeout, Buffer */
import { spawn } from 'node:child_process';
import { pbkdf2Sync, randomBytes, randomUUID } from 'node:crypto';
import { closeSync, cpSync, existsSync, fsyncSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { chromium } from 'playwright-core';
import { ARGUMENTS_CHROMIUM } from './chromium.mjs';
import { portLibre } from './harnais.mjs';

const RACINE = fileURLToPath(new URL('..', import.meta.url));
const PROGRAMME_FS = `${RACINE}build/cmake/kovali_coupure_fs`;
const PROGRAMME_HOTE = `${RACINE}build/kovali`;
const TABLE = 'cotisations_tontine';
const MESSAGE_CREE = 'Enregistrement créé avec succès.';
const MESSAGE_MODIFIE = 'Modifications enregistrées.';
/** How long the console has, after a restart, to bring every acknowledged change into the store. */
const DELAI_TIRAGE_MS = 30_000;

const { values: options } = parseArgs({
  options: {
    coupures: { type: 'string', default: '20' },
    'duree-max-s': { type: 'string', default: '600' },
    graine: { type: 'string', default: String(Date.now() % 1_000_000) },
    banc: { type: 'boolean', default: false },
    // Names stand without a folder fsync (a file system that keeps them): to tell name faults from data faults.
    'noms-durables': { type: 'boolean', default: false },
    'navigateur-strict': { type: 'boolean', default: false },
  },
});
const NB_COUPURES = Number(options.coupures);
const FIN_AU_PLUS_TARD = Date.now() + Number(options['duree-max-s']) * 1000;

// A seeded generator, so that a failing campaign can be run again cut for cut (--graine).
let etatAleatoire = Number(options.graine) >>> 0;
function aleatoire() {
  etatAleatoire = (etatAleatoire + 0x6d2b79f5) >>> 0;
  let t = etatAleatoire;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const entre = (min, max) => Math.round(min + aleatoire() * (max - min));
const attendre = (ms) => new Promise((ok) => setTimeout(ok, ms));

function deriver(texte, sel) {
  return pbkdf2Sync(texte, Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');
}

function comptes() {
  const sel = randomBytes(16).toString('hex');
  const selAwa = randomBytes(16).toString('hex');
  const cree_le = new Date().toISOString();
  const proprietaire = {
    id: `${Date.now()}-coupures-proprietaire`, identifiant: 'tresoriere', nom_affiche: 'tresoriere', nom_complet: 'Maman Trésorière',
    role: 'proprietaire', sel_hex: sel, pin_hash_hex: deriver('482913', sel), actif: true, cree_le,
  };
  const awa = {
    id: `${Date.now()}-coupures-awa`, identifiant: 'awa', nom_affiche: 'awa', nom_complet: 'Awa Mbemba', role: 'gestionnaire',
    sel_hex: selAwa, pin_hash_hex: deriver('123456', selAwa), mot_de_passe_hash_hex: deriver('motdepasse', selAwa),
    premier_acces: false, telephone_whatsapp: '', actif: true, cree_le,
  };
  return { proprietaire, awa };
}

function synchroniserDossier(chemin) {
  const fd = openSync(chemin, 'r');
  try {
    fsyncSync(fd);
  } finally {
    closeSync(fd);
  }
}

/** A process in a group of its own, so that it and its children die together. */
function lancer(programme, args, env) {
  const p = spawn(programme, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  // Read whether watched or not: a full pipe would stop the process.
  p.stdout.resume();
  p.stderr.resume();
  p.fin = new Promise((ok) => p.once('exit', ok));
  return p;
}

function groupeVivant(pgid) {
  for (const nom of readdirSync('/proc')) {
    if (!/^\d+$/.test(nom)) continue;
    try {
      const stat = readFileSync(`/proc/${nom}/stat`, 'utf8');
      const champs = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(champs[2]) === pgid && champs[0] !== 'Z') return true;
    } catch {
      // Gone meanwhile.
    }
  }
  return false;
}

/** SIGKILL to the whole group; returns once no process of it is left holding a file. */
async function couper(p) {
  if (!p) return;
  try {
    process.kill(-p.pid, 'SIGKILL');
  } catch {
    // Already gone.
  }
  await p.fin;
  while (groupeVivant(p.pid)) await attendre(20);
}

function attendreSortie(p, flux, motif, quoi) {
  return new Promise((ok, ko) => {
    let lu = '';
    const minuterie = setTimeout(() => ko(new Error(`${quoi} : pas de réponse en 60 s (${lu.slice(-300)})`)), 60_000);
    p.once('exit', (code) => {
      clearTimeout(minuterie);
      ko(new Error(`${quoi} s'est arrêté au démarrage (code ${code}) : ${lu.slice(-300)}`));
    });
    p[flux].on('data', (d) => {
      lu += String(d);
      const m = motif.exec(lu);
      if (m) {
        clearTimeout(minuterie);
        ok(m);
      }
    });
  });
}

// ---------------------------------------------------------------------------------------------
// The owner's side, in the page.

// Runs in the page, self-contained (Playwright sends its source): puts `comptes` (a strict transaction,
// so that they are on disk before the first cut), or reads every row of `tables`, keeping only the
// fields the checks use (the store grows all campaign long and is read back after every cut).
async function baseDansPage({ comptes, tables, champs }) {
  const nom = (await indexedDB.databases()).find((b) => b.name?.startsWith('kovali_'))?.name;
  const db = await new Promise((ok, ko) => {
    const r = indexedDB.open(nom);
    r.onsuccess = () => ok(r.result);
    r.onerror = () => ko(r.error);
  });
  const requete = (r) => new Promise((ok, ko) => ((r.onsuccess = () => ok(r.result)), (r.onerror = () => ko(r.error))));
  try {
    if (!comptes) {
      const tx = db.transaction(tables, 'readonly');
      const lignes = await Promise.all(tables.map((t) => requete(tx.objectStore(t).getAll())));
      return lignes.map((l, i) => (champs[i] ? l.map((ligne) => Object.fromEntries(champs[i].map((c) => [c, ligne[c]]))) : l));
    }
    const tx = db.transaction(['comptes'], 'readwrite', { durability: 'strict' });
    const fin = new Promise((ok, ko) => ((tx.oncomplete = () => ok(null)), (tx.onerror = () => ko(tx.error))));
    for (const c of comptes) tx.objectStore('comptes').put(c);
    return await fin;
  } finally {
    db.close();
  }
}

function lireTables(page) {
  return page.evaluate(baseDansPage, { tables: [TABLE, 'journal'], champs: [['id', 'nom_membre', 'version_enregistrement'], ['cible']] });
}

/** Opens the owner's window signed in (the accounts put in place the first time), on the team screen with the server started. */
async function ouvrirProprietaire(contexte, adresse, jeton, lesComptes) {
  const page = contexte.pages()[0] ?? (await contexte.newPage());
  await page.setViewportSize({ width: 1366, height: 900 });
  // Signed in from the first load: the session is in place before the page's own scripts run.
  await page.addInitScript((id) => sessionStorage.setItem('kovali-session-uid', id), lesComptes.proprietaire.id);
  await page.goto(`${adresse}/?jeton=${jeton}`);
  const premier = page.getByTestId('ecran-premier-demarrage');
  await page.getByTestId('accueil').or(premier).or(page.getByTestId('ecran-connexion')).first().waitFor({ timeout: 60_000 });
  trace('page chargée');
  if (await premier.isVisible()) {
    await page.evaluate(baseDansPage, { comptes: [lesComptes.proprietaire, lesComptes.awa] });
    await page.reload();
    await page.getByTestId('accueil').waitFor({ timeout: 60_000 });
  }
  await page.getByTestId('nav-equipe').first().click();
  const badge = page.getByTestId('badge-serveur-wifi');
  await badge.waitFor();
  if (!(await badge.textContent()).startsWith('Actif')) await page.getByTestId('btn-toggle-wifi').click();
  await badge.getByText(/^Actif · /).waitFor({ timeout: 60_000 });
  trace('serveur d’équipe actif');
  const url = (await badge.textContent()).replace(/^Actif · /, '');
  return { page, portEquipe: new URL(url).port };
}

/**
 * KOVALI_COUPURES_DIAGNOSTIC=DOSSIER: the first finding is kept there to be studied — what was
 * acknowledged, the store's rows and journal in full, and the folders under both mounts.
 */
async function garderDiagnostic(page, dossierBase, tour, constats, envois, saisies) {
  const cible = process.env.KOVALI_COUPURES_DIAGNOSTIC;
  if (!cible || constats.length === 0 || existsSync(join(cible, 'constats.json'))) return;
  const [fiches, journal] = await page.evaluate(baseDansPage, { tables: [TABLE, 'journal'], champs: [null, null] });
  for (const nom of ['dessous-hote', 'dessous-navigateur']) cpSync(join(dossierBase, nom), join(cible, nom), { recursive: true });
  writeFileSync(join(cible, 'constats.json'), JSON.stringify({ tour, constats, envois, saisies, fiches, journal }, null, 1));
}

async function verifierJournal(page) {
  await page.getByTestId('nav-journal').first().click();
  await page.getByTestId('btn-verifier-journal').click();
  const resultat = page.getByTestId('resultat-journal');
  await resultat.getByText(/./).waitFor({ timeout: 30_000 });
  return (await resultat.textContent()).trim();
}

/** The owner records contributions and edits some, until `arret.fait`; each save with what it showed. */
async function saisirCommeProprietaire(page, arret, saisies, tour, mesures, surPret) {
  await page.getByTestId('nav-module1').first().click();
  await page.getByTestId('module-module1').waitFor();
  surPret();
  const message = page.getByTestId('message-info-module');
  for (let k = 0; !arret.fait; k++) {
    const nom = `Proprio ${String(tour).padStart(4, '0')}-${String(k).padStart(3, '0')}`;
    const saisie = { nom, creation: 'incertaine', modification: null };
    await page.getByTestId('ajouter-module1').click();
    await page.getByTestId('champ-nom_membre').fill(nom);
    await page.getByTestId('champ-numero_tour').fill('Semaine 50');
    await page.getByTestId('champ-quantite').fill('1');
    await page.getByTestId('champ-prix_unitaire').fill('5000');
    await page.getByTestId('champ-montant_verse').fill('5000');
    saisies.push(saisie);
    let debut = Date.now();
    await page.getByTestId('bouton-enregistrer').click();
    await message.getByText(MESSAGE_CREE).waitFor({ timeout: 30_000 });
    saisie.creation = 'acquittee';
    mesures.proprietaire.push(Date.now() - debut);
    if (arret.fait || aleatoire() < 0.5) continue;
    await page.getByTestId('liste-module1').locator('tbody tr', { hasText: nom }).getByTestId('modifier-ligne-module1').click();
    await page.getByTestId('champ-nom_membre').fill(`${nom} modifiée`);
    saisie.modification = 'incertaine';
    debut = Date.now();
    await page.getByTestId('bouton-enregistrer').click();
    await message.getByText(MESSAGE_MODIFIE).waitFor({ timeout: 30_000 });
    saisie.modification = 'acquittee';
    mesures.proprietaire.push(Date.now() - debut);
  }
}

// ---------------------------------------------------------------------------------------------
// The phones, over HTTP.

async function appeler(base, chemin, corps, jeton) {
  const controle = new AbortController();
  const minuterie = setTimeout(() => controle.abort(), 20_000);
  try {
    const r = await fetch(`${base}${chemin}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}) },
      body: JSON.stringify(corps),
      signal: controle.signal,
    });
    return { statut: r.status, corps: await r.json().catch(() => ({})) };
  } finally {
    clearTimeout(minuterie);
  }
}

async function telephone(base, awa, appareil, arret, envois, tour, mesures) {
  const connexion = await appeler(base, '/api/wifi/login', {
    identifiant: 'awa', pin_hash_hex: awa.pin_hash_hex, mot_de_passe_hash_hex: awa.mot_de_passe_hash_hex, device_label: appareil,
  });
  if (connexion.statut !== 200) throw new Error(`connexion du téléphone refusée (${connexion.statut} ${JSON.stringify(connexion.corps)})`);
  const jeton = connexion.corps.token;
  for (let k = 0; !arret.fait; k++) {
    const id = randomUUID();
    const envoi = { id, nom: `${appareil} ${String(tour).padStart(4, '0')}-${String(k).padStart(3, '0')}`, statut: 'incertaine' };
    envois.push(envoi);
    const mutation = {
      type: 'upsert', table: TABLE, op_uuid: randomUUID(),
      record: { id, numero_recu: `TEL-${id.slice(0, 8)}`, nom_membre: envoi.nom, date_seance: '05/12/2026', montant_verse: 2500 },
    };
    const debut = Date.now();
    let reponse;
    try {
      reponse = await appeler(base, '/api/wifi/mutate', mutation, jeton);
    } catch {
      if (arret.fait) return;
      throw new Error(`envoi du téléphone sans réponse avant la coupure`);
    }
    if (reponse.statut === 200 && reponse.corps.ok !== false) {
      envoi.statut = 'acquittee';
      mesures.telephone.push(Date.now() - debut);
    } else {
      envoi.statut = 'refusee';
      await attendre(200);
    }
    // A few changes a second each: enough to have some in flight at every cut, few enough that the
    // store a long campaign builds up stays quick to read back after each restart.
    await attendre(entre(100, 400));
  }
}

// ---------------------------------------------------------------------------------------------
// The checks.

/** Files the host wrote: a .json file parses whole; another file, line by line (a last line without its newline was never acknowledged). */
function fichiersIlisibles(dossier) {
  const illisibles = [];
  const parcourir = (d) => {
    for (const nom of readdirSync(d)) {
      // Kept aside by the host at start-up: counted when it was found unreadable under its own name.
      if (nom.includes('.illisible-')) continue;
      const chemin = join(d, nom);
      if (statSync(chemin).isDirectory()) {
        parcourir(chemin);
        continue;
      }
      const texte = readFileSync(chemin, 'utf8');
      try {
        if (nom.endsWith('.json')) JSON.parse(texte);
        else texte.split('\n').slice(0, -1).filter((l) => l.trim() !== '').forEach((l) => JSON.parse(l));
      } catch {
        illisibles.push(chemin);
      }
    }
  };
  parcourir(dossier);
  return illisibles;
}

/** What the store holds against what was acknowledged: losses and duplicates not counted before. */
function comparer(fiches, journal, envois, saisies, dejaComptes) {
  const parNom = new Map();
  for (const f of fiches) parNom.set(f.nom_membre, [...(parNom.get(f.nom_membre) ?? []), f]);
  const entreesPar = new Map();
  for (const e of journal) entreesPar.set(e.cible, (entreesPar.get(e.cible) ?? 0) + 1);
  const constats = [];
  const constater = (genre, cle, detail) => {
    if (dejaComptes.has(`${genre}:${cle}`)) return;
    dejaComptes.add(`${genre}:${cle}`);
    constats.push({ genre, cle, detail });
  };
  for (const e of envois) {
    const trouvees = parNom.get(e.nom) ?? [];
    if (trouvees.length === 0 && e.statut === 'acquittee') constater('perdue', e.nom, 'changement de téléphone acquitté (200) absent');
    if (trouvees.length > 1) constater('doublon', e.nom, `${trouvees.length} fiches`);
    const f = trouvees[0];
    if (f && (f.version_enregistrement !== 1 || (entreesPar.get(`${TABLE}:${f.id}`) ?? 0) !== 1)) {
      constater('doublon', e.nom, `appliqué plusieurs fois (version ${f.version_enregistrement}, ${entreesPar.get(`${TABLE}:${f.id}`) ?? 0} entrées de journal)`);
    }
  }
  for (const s of saisies) {
    const trouvees = [...(parNom.get(s.nom) ?? []), ...(parNom.get(`${s.nom} modifiée`) ?? [])];
    if (trouvees.length > 1) constater('doublon', s.nom, `${trouvees.length} fiches`);
    const f = trouvees[0];
    if (!f) {
      if (s.creation === 'acquittee') constater('perdue', s.nom, 'saisie du propriétaire confirmée absente');
      continue;
    }
    if (s.modification === 'acquittee' && f.nom_membre !== `${s.nom} modifiée`) constater('perdue', `${s.nom} (modification)`, 'modification confirmée absente');
    const versionAttendue = f.nom_membre === `${s.nom} modifiée` ? 2 : 1;
    if (f.version_enregistrement !== versionAttendue) constater('doublon', s.nom, `version ${f.version_enregistrement} pour ${versionAttendue} enregistrement(s)`);
  }
  return constats;
}

/**
 * Polls the store until every acknowledged change is in or the console's time is up. A loss already
 * counted at an earlier cut is not waited for again: it would cost every later cut the whole delay.
 */
async function attendreTirage(page, envois, saisies, dejaComptes) {
  const fin = Date.now() + DELAI_TIRAGE_MS;
  for (;;) {
    const [fiches, journal] = await lireTables(page);
    const constats = comparer(fiches, journal, envois, saisies, new Set(dejaComptes));
    if (!constats.some((c) => c.genre === 'perdue') || Date.now() > fin) return [fiches, journal];
    await attendre(150);
  }
}

// ---------------------------------------------------------------------------------------------
// One campaign: `coupures` cuts (0: rounds of `dureeTourMs` without cuts, to measure).

async function campagne({ coupures, dossierBase, envHote = {}, dureeTourMs = null, journaliser = () => {} }) {
  // Two mounts: the host's folder, strict (names last only once their folder is synced), and Chromium's
  // profile, whose database engine syncs a new file's data but not its folder, as a journaling file
  // system keeps the name of a file synced (--navigateur-strict holds it to the strict rule too).
  const sousFs = coupures > 0;
  const montages = [];
  const monter = async (nom, strict) => {
    const dessous = join(dossierBase, `dessous-${nom}`);
    const point = join(dossierBase, nom);
    mkdirSync(dessous, { recursive: true });
    mkdirSync(point, { recursive: true });
    if (!sousFs) return dessous;
    const processus = lancer(PROGRAMME_FS, [...(strict ? ['--strict'] : []), dessous, point], process.env);
    processus.stderr.on('data', (d) => process.stderr.write(d));
    montages.push({ point, processus });
    for (let i = 0; i < 250 && statSync(point).dev === statSync(dossierBase).dev; i++) await attendre(20);
    if (statSync(point).dev === statSync(dossierBase).dev) throw new Error(`kovali_coupure_fs n'a pas monté ${point}.`);
    return point;
  };
  const racineHote = await monter('hote', !options['noms-durables']);
  const donneesChromium = await monter('navigateur', options['navigateur-strict']);
  const profil = join(racineHote, 'profil');
  mkdirSync(join(profil, 'AppData'), { recursive: true });
  // The owner's database (IndexedDB) and the console's list of received changes (Local Storage) live
  // on the file system under test; the rest of Chromium's profile (preferences, caches, its start-up
  // files) holds no one's data and stays on the ordinary disk, where Chromium starts faster.
  const profilChromium = join(dossierBase, 'profil-chromium');
  mkdirSync(join(profilChromium, 'Default'), { recursive: true });
  for (const [nom, lien] of [['IndexedDB', 'IndexedDB'], ['LocalStorage', 'Local Storage']]) {
    mkdirSync(join(donneesChromium, nom), { recursive: true });
    symlinkSync(join(donneesChromium, nom), join(profilChromium, 'Default', lien));
  }
  for (const d of [join(profil, 'AppData'), profil, racineHote, donneesChromium]) synchroniserDossier(d);

  const jeton = randomBytes(32).toString('hex');
  const port = await portLibre();
  const adresse = `http://127.0.0.1:${port}`;
  const lesComptes = comptes();
  const envois = [];
  const saisies = [];
  const mesures = { telephone: [], proprietaire: [] };
  const bilan = { coupures: 0, acquittes_telephone: 0, acquittes_proprietaire: 0, perdus: 0, doublons: 0, illisibles: 0, journal_rompu: 0, constats: [] };
  const dejaComptes = new Set();
  let hote;
  let navigateur;
  let processusChromium;

  const verifier = async (page, tour) => {
    const [fiches, journal] = await attendreTirage(page, envois, saisies, dejaComptes);
    const constats = comparer(fiches, journal, envois, saisies, dejaComptes);
    trace('tirage attendu');
    const texteJournal = await verifierJournal(page);
    trace('journal vérifié');
    if (!/^Chaîne SHA-256 intacte \(\d+ entrées?\)\.$/.test(texteJournal)) {
      bilan.journal_rompu++;
      constats.push({ genre: 'journal', cle: `tour ${tour}`, detail: texteJournal });
    }
    await garderDiagnostic(page, dossierBase, tour, constats, envois, saisies);
    for (const c of constats) {
      if (c.genre === 'perdue') bilan.perdus++;
      if (c.genre === 'doublon') bilan.doublons++;
      bilan.constats.push({ tour, ...c });
    }
    return constats;
  };

  try {
    for (let tour = 0; ; tour++) {
      // The host and Chromium start side by side: the browser needs the host only once it opens the page.
      hote = lancer(PROGRAMME_HOTE, ['--navigateur', '--port', String(port)], {
        ...process.env, ...envHote, KOVALI_JETON: jeton, USERPROFILE: profil, LOCALAPPDATA: join(profil, 'AppData'), DISPLAY: '', WAYLAND_DISPLAY: '',
      });
      hote.stderr.on('data', (d) => trace(`hôte : ${String(d).trim()}`));
      // The HTTP cache is no one's data: it stays off the file system under test, which it would slow down.
      processusChromium = lancer('/usr/bin/chromium', [
        ...ARGUMENTS_CHROMIUM, '--remote-debugging-port=0', `--user-data-dir=${profilChromium}`, `--disk-cache-dir=${join(dossierBase, 'cache')}`,
        '--disable-extensions', '--window-size=1366,900', 'about:blank',
      ], process.env);
      const hotePret = attendreSortie(hote, 'stdout', /Adresse/, "L'hôte").then(() => trace('hôte prêt'));
      const chromiumPret = attendreSortie(processusChromium, 'stderr', /DevTools listening on (ws:\/\/\S+)/, 'Chromium').then(([, ws]) => {
        trace('chromium lancé');
        return chromium.connectOverCDP(ws);
      });
      [, navigateur] = await Promise.all([hotePret, chromiumPret]);
      trace('chromium prêt');
      const { page, portEquipe } = await ouvrirProprietaire(navigateur.contexts()[0], adresse, jeton, lesComptes);

      trace('propriétaire prêt');
      if (tour > 0) {
        const constats = await verifier(page, tour);
        journaliser(`coupure ${tour} : ${constats.length === 0 ? 'rien de perdu' : constats.map((c) => `${c.genre} ${c.cle} (${c.detail})`).join(' ; ')}`);
      }
      // Without cuts (to measure), four rounds.
      // The time limit is the cuts' own: the measuring rounds after them always run.
      if (tour >= (coupures > 0 ? coupures : 4) || (coupures > 0 && Date.now() > FIN_AU_PLUS_TARD)) break;

      // Load, then the cut at a random instant (or, to measure, a fixed time and a clean stop).
      // The cut's instant is drawn from when the owner's list is open, so that her saves are in the window too.
      const arret = { fait: false };
      const base = `http://127.0.0.1:${portEquipe}`;
      let surPret;
      const pret = new Promise((ok) => (surPret = ok));
      const travaux = [
        telephone(base, lesComptes.awa, 'Tecno', arret, envois, tour, mesures),
        telephone(base, lesComptes.awa, 'Itel', arret, envois, tour, mesures),
        saisirCommeProprietaire(page, arret, saisies, tour, mesures, surPret),
      ].map((t) => t.catch((e) => (arret.fait ? null : e)));
      await Promise.race([pret, attendre(30_000)]);
      await attendre(dureeTourMs ?? entre(300, 5000));
      arret.fait = true;
      if (dureeTourMs !== null) {
        const erreurs = (await Promise.all(travaux)).filter(Boolean);
        if (erreurs.length) throw erreurs[0];
      }
      trace('coupure');
      await Promise.all([couper(hote), couper(processusChromium)]);
      await navigateur.close().catch(() => undefined);
      const erreurs = (await Promise.all(travaux)).filter(Boolean);
      if (erreurs.length) throw erreurs[0];
      if (sousFs) {
        for (const m of montages) writeFileSync(join(m.point, '.coupure'), 'oublier\n');
        bilan.coupures++;
      }
      const illisibles = fichiersIlisibles(profil);
      bilan.illisibles += illisibles.length;
      for (const f of illisibles) bilan.constats.push({ tour, genre: 'illisible', cle: f, detail: 'fichier écrit par l’hôte illisible après la coupure' });
    }
  } finally {
    await navigateur?.close().catch(() => undefined);
    await Promise.all([couper(hote), couper(processusChromium)]);
    for (const m of montages) {
      spawn('fusermount3', ['-u', m.point], { stdio: 'ignore' });
      await Promise.race([m.processus.fin, attendre(10_000)]);
      await couper(m.processus);
    }
  }
  bilan.acquittes_telephone = envois.filter((e) => e.statut === 'acquittee').length;
  bilan.acquittes_proprietaire = saisies.reduce((n, s) => n + (s.creation === 'acquittee') + (s.modification === 'acquittee'), 0);
  return { bilan, mesures };
}

let instantTrace = Date.now();
function trace(quoi) {
  if (!process.env.KOVALI_COUPURES_TRACE) return;
  console.error(`[${((Date.now() - instantTrace) / 1000).toFixed(1)} s] ${quoi}`);
  instantTrace = Date.now();
}

function p99(valeurs) {
  if (valeurs.length === 0) return null;
  const triees = [...valeurs].sort((a, b) => a - b);
  return triees[Math.min(triees.length - 1, Math.ceil(triees.length * 0.99) - 1)];
}

// ---------------------------------------------------------------------------------------------

const dossier = mkdtempSync(join(tmpdir(), 'kovali-coupures-'));
const debut = Date.now();
try {
  const { bilan, mesures } = await campagne({
    coupures: NB_COUPURES,
    dossierBase: join(dossier, 'campagne'),
    journaliser: options.banc ? () => {} : (ligne) => console.log(ligne),
  });
  const reussie = bilan.coupures >= NB_COUPURES && bilan.perdus === 0 && bilan.doublons === 0 && bilan.illisibles === 0 && bilan.journal_rompu === 0;
  const resume = {
    banc: 'coupures',
    graine: Number(options.graine),
    coupures: bilan.coupures,
    coupures_visees: NB_COUPURES,
    changements_acquittes_telephones: bilan.acquittes_telephone,
    enregistrements_confirmes_proprietaire: bilan.acquittes_proprietaire,
    perdus: bilan.perdus,
    doublons: bilan.doublons,
    fichiers_illisibles: bilan.illisibles,
    journal_rompu: bilan.journal_rompu,
    telephone_p99_ms: p99(mesures.telephone),
    proprietaire_p99_ms: p99(mesures.proprietaire),
    duree_s: Math.round((Date.now() - debut) / 1000),
  };
  if (!options.banc) {
    for (const c of bilan.constats) console.log(`  ${c.genre} au tour ${c.tour} : ${c.cle} — ${c.detail}`);
    console.log(JSON.stringify(resume));
    process.exitCode = reussie ? 0 : 1;
  } else {
    // The cost of durability, without cuts, on the machine's own disk: save times with and without the folder fsync.
    const avec = await campagne({ coupures: 0, dossierBase: join(dossier, 'avec'), dureeTourMs: 5000 });
    const sans = await campagne({ coupures: 0, dossierBase: join(dossier, 'sans'), dureeTourMs: 5000, envHote: { KOVALI_ESSAI_SANS_FSYNC_DOSSIER: '1' } });
    const atteintes = reussie && bilan.coupures >= 300;
    console.log(JSON.stringify({
      ...resume,
      cible_coupures_min: 300,
      cible_perdus_doublons_illisibles: 0,
      telephone_p99_ms_sous_coupures: resume.telephone_p99_ms,
      proprietaire_p99_ms_sous_coupures: resume.proprietaire_p99_ms,
      telephone_p99_ms: p99(avec.mesures.telephone),
      telephone_p99_ms_sans_fsync_dossier: p99(sans.mesures.telephone),
      proprietaire_p99_ms: p99(avec.mesures.proprietaire),
      proprietaire_p99_ms_sans_fsync_dossier: p99(sans.mesures.proprietaire),
      premiers_constats: bilan.constats.slice(0, 5).map((c) => `${c.genre} ${c.cle} (${c.detail})`),
      cibles_atteintes: atteintes,
      charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
    }));
    process.exitCode = atteintes ? 0 : 1;
  }
} finally {
  rmSync(dossier, { recursive: true, force: true });
}
