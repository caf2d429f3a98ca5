// A group at a meeting: the owner's program in browser mode with 5 000 records and its console
// running in Chromium (team server started from the team screen, the records' list open), and 50
// simulated phones signed in over HTTP. Each phone polls the snapshot every 4 s with its ETag and
// saves one new record every 30 s, each from an address of its own; half of them go through a relay
// paced at Wi-Fi speed.
// Measured over the load window: a save's time as the phone sees it (p50, p99), the time from a
// phone's save to the owner's pull that carried it and to the owner's confirmation that it is stored
// (p95), the owner page's main-thread CPU per console cycle (Chromium's ThreadTime between two
// pulls), then the bytes phones and server exchange per idle minute once saves stop. Every load goes
// to 127.0.0.1 and stops by itself. One JSON line; exits 1 when a target is missed.
/* global process, console, URL, Buffer, setTimeout, performance */
import { pbkdf2Sync, randomBytes, randomUUID } from 'node:crypto';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect, createServer } from 'node:net';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { lancerChromium } from './chromium.mjs';
import { lancerHote, semerDonnees } from './harnais.mjs';

const NB_FICHES = 5_000;
const NB_TELEPHONES = 50;
const TABLE = 'cotisations_tontine';
const CHARGE_MS = Number(process.env.KOVALI_BANC_GROUPE_CHARGE_MS ?? 180_000);
const INACTIF_MS = Number(process.env.KOVALI_BANC_GROUPE_INACTIF_MS ?? 60_000);
const PERIODE_SONDAGE_MS = 4_000;
const PERIODE_ENREGISTREMENT_MS = 30_000;
// A phone on a busy access point: 2 Mbit/s each way and 20 ms each way.
const DEBIT_WIFI_OCTETS_PAR_MS = 250;
const LATENCE_WIFI_MS = 20;
const CIBLE_ENREGISTREMENT_P99_MS = 100;
const CIBLE_VERS_PROPRIETAIRE_P95_MS = 3_000;
const CIBLE_CYCLE_MS = 30;
const JETON = randomBytes(32).toString('hex');
// A file to write a 20-second CPU profile of the owner page under load to (diagnosis only).
const PROFIL = process.env.KOVALI_BANC_GROUPE_PROFIL ?? '';

const centile = (valeurs, p) => {
  if (valeurs.length === 0) return null;
  const triees = [...valeurs].sort((a, b) => a - b);
  return Math.round(triees[Math.min(triees.length - 1, Math.ceil((p / 100) * triees.length) - 1)] * 100) / 100;
};
const moyenne = (v) => (v.length ? Math.round((v.reduce((a, b) => a + b, 0) / v.length) * 100) / 100 : null);
const attendre = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** A CPU profile as self and total milliseconds per function (name, script, line:column), largest first. */
function resumerProfil(profil) {
  const parId = new Map(profil.nodes.map((n) => [n.id, n]));
  const intervalle = (profil.endTime - profil.startTime) / 1000 / Math.max(1, profil.samples.length);
  const cle = (n) => `${n.callFrame.functionName || '(anonyme)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber}:${n.callFrame.columnNumber}`;
  const propre = new Map();
  const total = new Map();
  const totalDe = (n) => {
    if (n.total !== undefined) return n.total;
    n.total = (n.hitCount ?? 0) * intervalle + (n.children ?? []).reduce((t, id) => t + totalDe(parId.get(id)), 0);
    return n.total;
  };
  for (const n of profil.nodes) {
    propre.set(cle(n), (propre.get(cle(n)) ?? 0) + (n.hitCount ?? 0) * intervalle);
    total.set(cle(n), (total.get(cle(n)) ?? 0) + totalDe(n));
  }
  const premiers = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, 40).map(([f, ms]) => `${ms.toFixed(0).padStart(6)} ms  ${f}`);
  return { duree_ms: (profil.endTime - profil.startTime) / 1000, propre: premiers(propre), total: premiers(total) };
}

/** One direction of a relayed connection: each chunk leaves after the link has carried it, plus the latency. */
function paceur(source, destination) {
  let libre = 0;
  let fin = 0;
  source.on('data', (morceau) => {
    const maintenant = performance.now();
    libre = Math.max(maintenant, libre) + morceau.length / DEBIT_WIFI_OCTETS_PAR_MS;
    fin = libre + LATENCE_WIFI_MS;
    setTimeout(() => destination.writable && destination.write(morceau), fin - maintenant);
    // The link is busy: stop reading, so that the sender's side feels it as on a real link.
    if (libre - maintenant > 50) {
      source.pause();
      setTimeout(() => source.resume(), libre - maintenant - 25);
    }
  });
  source.on('end', () => setTimeout(() => destination.end(), Math.max(0, fin - performance.now()) + 1));
  source.on('error', () => destination.destroy());
}

/** A relay on loopback to the team server, at Wi-Fi speed in both directions, from the phone's own address. */
async function relaisWifi(portServeur, adresse) {
  const relais = createServer((telephone) => {
    const serveur = connect({ port: portServeur, host: '127.0.0.1', localAddress: adresse });
    paceur(telephone, serveur);
    paceur(serveur, telephone);
    telephone.on('close', () => serveur.destroy());
  });
  await new Promise((ok) => relais.listen(0, '127.0.0.1', ok));
  return relais;
}

/** One request as a phone's browser makes it; the bytes both ways over its connection. */
function echanger(telephone, methode, chemin, entetes, corps) {
  return new Promise((ok) => {
    const debut = performance.now();
    const req = request({
      host: '127.0.0.1', port: telephone.port, localAddress: telephone.adresse, path: chemin, method: methode, agent: false, headers: entetes, timeout: 20_000,
    });
    let prise = null;
    req.on('socket', (s) => (prise = s));
    let cause = '';
    const finir = (statut, tetes, texte) =>
      ok({ statut, cause, entetes: tetes, corps: texte, ms: performance.now() - debut, octets: (prise?.bytesRead ?? 0) + (prise?.bytesWritten ?? 0) });
    req.on('response', (r) => {
      const morceaux = [];
      r.on('data', (m) => morceaux.push(m));
      r.on('end', () => finir(r.statusCode, r.headers, Buffer.concat(morceaux)));
      r.on('error', () => finir(0, {}, Buffer.alloc(0)));
    });
    req.on('timeout', () => {
      cause = 'delai';
      req.destroy();
    });
    req.on('error', (e) => {
      cause ||= e.code ?? 'erreur';
      finir(0, {}, Buffer.alloc(0));
    });
    req.end(corps);
  });
}

const profil = mkdtempSync(join(tmpdir(), 'kovali-banc-groupe-'));
const { hote, port } = await lancerHote(profil, JETON);

// Derived here, natively, once for every account: the benchmark measures the group, not sign-ins.
const sel = randomBytes(16).toString('hex');
const deriver = (texte) => pbkdf2Sync(texte, Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');
const maintenant = new Date().toISOString();
const pinProprietaire = deriver('135790');
const pinCollaborateur = deriver('246810');
const motDePasse = deriver('personnel');
const proprietaire = {
  id: 'banc-proprietaire', identifiant: 'banc', nom_affiche: 'banc', nom_complet: 'Banc', role: 'proprietaire',
  sel_hex: sel, pin_hash_hex: pinProprietaire, actif: true, cree_le: maintenant,
};
const collaborateurs = Array.from({ length: NB_TELEPHONES }, (_, i) => ({
  id: `banc-collaborateur-${i}`, identifiant: `tel${i}`, nom_affiche: `tel${i}`, nom_complet: `Téléphone ${i}`, role: 'gestionnaire',
  sel_hex: sel, pin_hash_hex: pinCollaborateur, mot_de_passe_hash_hex: motDePasse, premier_acces: false, actif: true, cree_le: maintenant,
}));

const ficheNouvelle = (telephone, n) => {
  const id = randomUUID();
  return {
    id, numero_recu: `REC-T${telephone}-${n}`, date_seance: '13/12/2026', date_echeance: '13/01/2027',
    nom_membre: `Membre du téléphone ${telephone} n° ${n}`, nom_groupe: 'Tontine Femmes Marché Total', numero_tour: 'Semaine 50',
    quantite: 1, prix_unitaire: 5000, montant_total: 5000, montant_verse: 5000, reste_a_payer: 0,
    mode_paiement: 'Espèces (séance)', statut: 'Payé', observations: 'Versement reçu en séance.',
  };
};

const navigateur = await lancerChromium();
const relais = [];
try {
  const page = await (await navigateur.newContext({ viewport: { width: 1366, height: 900 } })).newPage();
  await page.goto(`http://127.0.0.1:${port}/?jeton=${JETON}`);
  await page.getByTestId('ecran-premier-demarrage').waitFor();
  await semerDonnees(page, [proprietaire, ...collaborateurs], NB_FICHES);
  await page.reload();
  await page.getByTestId('accueil').waitFor();
  await page.getByTestId('nav-equipe').first().click();
  await page.getByTestId('btn-toggle-wifi').click();
  await page.getByTestId('badge-serveur-wifi').getByText('Actif').waitFor({ timeout: 60_000 });
  const portEquipe = Number(new URL((await page.getByTestId('badge-serveur-wifi').textContent()).match(/http:\/\/\S+/)[0]).port);
  // The owner watches the records' list while the group works.
  await page.getByTestId('nav-module1').click();
  await page.getByTestId('liste-module1').waitFor();

  // The owner's cycles: the main thread's CPU time at each pull, what each pull carried, each confirmation.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const tempsFil = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value * 1000;
  const echantillons = [];
  const tirages = [];
  const confirmations = [];
  const publications = [];
  page.on('request', (r) => {
    if (!r.url().endsWith('/__hote/invoke')) return;
    let appel;
    try {
      appel = JSON.parse(r.postData() ?? '');
    } catch {
      return;
    }
    const quand = Date.now();
    if (appel.commande === 'tirer_mutations_wifi') echantillons.push(tempsFil().then((cpu) => ({ quand, cpu })));
    if (appel.commande === 'maj_snapshot_wifi') publications.push({ quand, octets: Buffer.byteLength(r.postData() ?? '') });
    if (appel.commande === 'confirmer_mutations_wifi') confirmations.push({ quand, jusqua: Number(appel.arguments?.jusqu_a) });
  });
  page.on('requestfinished', async (r) => {
    if (!r.url().endsWith('/__hote/invoke') || !(r.postData() ?? '').includes('tirer_mutations_wifi')) return;
    const quand = Date.now();
    try {
      const enveloppe = JSON.parse(await (await r.response()).text());
      const resultat = typeof enveloppe.resultat === 'string' ? JSON.parse(enveloppe.resultat) : enveloppe.resultat;
      tirages.push({ quand, mutations: (resultat?.mutations ?? []).map((m) => ({ op: m.op_uuid, sequence: m.sequence })) });
    } catch {
      // An answer that is not a pull result carries nothing to time.
    }
  });

  // The phones sign in, each with its own account and its own address (a device of its own on the
  // network: the server's per-address limits see 50 devices, as at a meeting).
  const telephones = [];
  for (let i = 0; i < NB_TELEPHONES; i++) {
    const lent = i % 2 === 1;
    const adresse = `127.0.1.${i + 1}`;
    if (lent) relais.push(await relaisWifi(portEquipe, adresse));
    const t = { i, lent, adresse: lent ? undefined : adresse, port: lent ? relais.at(-1).address().port : portEquipe, jeton: '', etag: null };
    const corps = JSON.stringify({ identifiant: `tel${i}`, pin_hash_hex: pinCollaborateur, mot_de_passe_hash_hex: motDePasse, device_label: `Banc ${i}` });
    const r = await echanger(t, 'POST', '/api/wifi/login', { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(corps) }, corps);
    if (r.statut !== 200) throw new Error(`connexion du téléphone ${i} refusée (${r.statut} ${r.corps})`);
    t.jeton = JSON.parse(r.corps).token;
    telephones.push(t);
  }

  let phase = 'charge';
  const octets = { charge: 0, inactif: 0 };
  const statuts = {};
  const enregistrements = new Map();
  const echecs = [];
  const sonder = async (t) => {
    const entetes = { Accept: 'application/json', 'Accept-Encoding': 'gzip, deflate', Authorization: `Bearer ${t.jeton}` };
    if (t.etag) entetes['If-None-Match'] = t.etag;
    const r = await echanger(t, 'GET', '/api/wifi/snapshot', entetes);
    octets[phase] += r.octets;
    const cle = `sondage_${r.statut}${r.cause ? `_${r.cause}` : ''}`;
    statuts[cle] = (statuts[cle] ?? 0) + 1;
    if (r.statut === 200 && r.entetes.etag) t.etag = r.entetes.etag;
  };
  const enregistrer = async (t, n) => {
    const op = randomUUID();
    const corps = JSON.stringify({ op_uuid: op, type: 'upsert', table: TABLE, record: ficheNouvelle(t.i, n), cree_le: new Date().toISOString(), force: false });
    const envoi = Date.now();
    const r = await echanger(t, 'POST', '/api/wifi/mutate', {
      Accept: 'application/json', 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(corps), Authorization: `Bearer ${t.jeton}`,
    }, corps);
    octets[phase] += r.octets;
    const cle = `enregistrement_${r.statut}${r.cause ? `_${r.cause}` : ''}`;
    statuts[cle] = (statuts[cle] ?? 0) + 1;
    // A save that failed counts in the times as long as the phone waited for it.
    if (r.statut === 200) enregistrements.set(op, { lent: t.lent, envoi, ms: r.ms });
    else echecs.push({ lent: t.lent, ms: r.ms });
  };

  // Each phone on its own rhythm, spread over the periods as real phones would be.
  const finCharge = Date.now() + CHARGE_MS;
  const boucles = [];
  let arretSondages = false;
  for (const t of telephones) {
    boucles.push((async () => {
      await sonder(t);
      await attendre((t.i * PERIODE_SONDAGE_MS) / NB_TELEPHONES);
      while (!arretSondages) {
        const debut = Date.now();
        await sonder(t);
        await attendre(Math.max(0, PERIODE_SONDAGE_MS - (Date.now() - debut)));
      }
    })());
    boucles.push((async () => {
      await attendre((t.i * PERIODE_ENREGISTREMENT_MS) / NB_TELEPHONES);
      for (let n = 0; Date.now() < finCharge; n++) {
        const debut = Date.now();
        await enregistrer(t, n);
        await attendre(Math.max(0, Math.min(PERIODE_ENREGISTREMENT_MS - (Date.now() - debut), finCharge - Date.now())));
      }
    })());
  }
  const debutCharge = Date.now();
  if (PROFIL) {
    // Where the owner page's main thread goes under load: 20 s of its CPU profile, by function.
    await attendre(Math.min(60_000, CHARGE_MS / 3));
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
    await attendre(20_000);
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(PROFIL, JSON.stringify(resumerProfil(profile), null, 1));
  }
  await attendre(Math.max(0, debutCharge + CHARGE_MS - Date.now()));
  const finChargeReelle = Date.now();
  // Saves have stopped: the owner takes the last ones, publishes, and the phones fetch that once.
  await attendre(3 * PERIODE_SONDAGE_MS);
  phase = 'inactif';
  const debutInactif = Date.now();
  await attendre(INACTIF_MS);
  const finInactif = Date.now();
  arretSondages = true;
  await Promise.all(boucles);

  // Each save: when the pull carried it, when the owner confirmed it stored.
  const vuAuTirage = new Map();
  for (const t of tirages) for (const m of t.mutations) if (!vuAuTirage.has(m.op)) vuAuTirage.set(m.op, { quand: t.quand, sequence: m.sequence });
  const versTirage = [];
  const versStockage = [];
  let nonConfirmes = 0;
  for (const [op, e] of enregistrements) {
    const tire = vuAuTirage.get(op);
    if (!tire) {
      nonConfirmes++;
      continue;
    }
    versTirage.push(tire.quand - e.envoi);
    const confirme = confirmations.find((c) => c.quand >= tire.quand && c.jusqua >= tire.sequence);
    if (confirme) versStockage.push(confirme.quand - e.envoi);
    else nonConfirmes++;
  }
  const tousEnregistrements = [...enregistrements.values(), ...echecs];
  const msEnregistrement = tousEnregistrements.map((e) => e.ms);

  // Main-thread CPU between two pulls of the load window, and of the idle window.
  const points = await Promise.all(echantillons);
  const cycles = (debut, fin) => {
    const dans = points.filter((p) => p.quand >= debut && p.quand <= fin);
    return dans.slice(1).map((p, k) => p.cpu - dans[k].cpu);
  };
  const cyclesCharge = cycles(debutCharge, finChargeReelle);
  const cyclesInactifs = cycles(debutInactif, finInactif);

  const octetsMinuteInactif = Math.round((octets.inactif * 60_000) / (finInactif - debutInactif));
  const p99Enregistrement = centile(msEnregistrement, 99);
  const p95Stockage = centile(versStockage, 95);
  const moyenneCycle = moyenne(cyclesCharge);
  const cibles = {
    cible_enregistrement_p99_atteinte: p99Enregistrement !== null && p99Enregistrement < CIBLE_ENREGISTREMENT_P99_MS && echecs.length === 0,
    cible_vers_proprietaire_p95_atteinte: p95Stockage !== null && p95Stockage < CIBLE_VERS_PROPRIETAIRE_P95_MS && nonConfirmes === 0,
    cible_fil_principal_atteinte: moyenneCycle !== null && moyenneCycle < CIBLE_CYCLE_MS,
  };
  console.log(JSON.stringify({
    banc: 'groupe_50',
    fiches: NB_FICHES,
    telephones: NB_TELEPHONES,
    telephones_lien_wifi: telephones.filter((t) => t.lent).length,
    lien_wifi: `${(DEBIT_WIFI_OCTETS_PAR_MS * 8) / 1000} Mbit/s, ${LATENCE_WIFI_MS} ms par sens`,
    charge_ms: finChargeReelle - debutCharge,
    enregistrements: tousEnregistrements.length,
    enregistrements_echoues: echecs.length,
    statuts,
    enregistrement_ms_p50: centile(msEnregistrement, 50),
    enregistrement_ms_p99: p99Enregistrement,
    enregistrement_direct_ms_p99: centile(tousEnregistrements.filter((e) => !e.lent).map((e) => e.ms), 99),
    enregistrement_wifi_ms_p99: centile(tousEnregistrements.filter((e) => e.lent).map((e) => e.ms), 99),
    objectif_enregistrement_p99_ms_max: CIBLE_ENREGISTREMENT_P99_MS,
    enregistrement_vers_tirage_proprietaire_ms_p50: centile(versTirage, 50),
    enregistrement_vers_tirage_proprietaire_ms_p95: centile(versTirage, 95),
    enregistrement_vers_stockage_proprietaire_ms_p50: centile(versStockage, 50),
    enregistrement_vers_stockage_proprietaire_ms_p95: p95Stockage,
    enregistrements_non_confirmes: nonConfirmes,
    objectif_vers_proprietaire_p95_ms_max: CIBLE_VERS_PROPRIETAIRE_P95_MS,
    cycles_proprietaire_charge: cyclesCharge.length,
    fil_principal_ms_par_cycle_moyenne: moyenneCycle,
    fil_principal_ms_par_cycle_p95: centile(cyclesCharge, 95),
    fil_principal_ms_par_cycle_max: centile(cyclesCharge, 100),
    fil_principal_ms_par_cycle_inactif_moyenne: moyenne(cyclesInactifs),
    publications_proprietaire_charge: publications.filter((p) => p.quand >= debutCharge && p.quand <= finChargeReelle).length,
    octets_publication_max: Math.max(0, ...publications.map((p) => p.octets)),
    objectif_fil_principal_ms_par_cycle_max: CIBLE_CYCLE_MS,
    octets_reseau_charge: octets.charge,
    octets_reseau_par_minute_inactive: octetsMinuteInactif,
    octets_reseau_par_minute_inactive_par_telephone: Math.round(octetsMinuteInactif / NB_TELEPHONES),
    ...cibles,
    cibles_atteintes: Object.values(cibles).every(Boolean),
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = Object.values(cibles).every(Boolean) ? 0 : 1;
} finally {
  for (const r of relais) r.close();
  await navigateur.close();
  hote.kill('SIGTERM');
  await new Promise((ok) => (hote.exitCode !== null ? ok() : hote.once('exit', ok)));
  rmSync(profil, { recursive: true, force: true });
}
