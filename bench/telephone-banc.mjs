// A collaborator's phone against the owner's window, with 5 000 records: the host in browser mode, the
// team server started from the team screen, a phone (390×844) signed in on the server's address.
// Bytes the idle phone receives per minute (its 4-second poll, the owner's 2-second cycles running),
// then the time from a phone's save to the record on the owner's list (p50, p95), split into its
// phases. One JSON line, each target with whether it was met; exits 1 when a target is missed.
/* global process, console, URL, sessionStorage, document, MutationObserver, Buffer, fetch */
import { pbkdf2Sync, randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { lancerChromium } from './chromium.mjs';
import { lancerHote, semerDonnees } from './harnais.mjs';

const NB_FICHES = 5_000;
const FENETRE_INACTIVE_MS = Number(process.env.KOVALI_BANC_FENETRE_MS ?? 60_000);
const NB_ENREGISTREMENTS = Number(process.env.KOVALI_BANC_ENREGISTREMENTS ?? 20);
const CIBLE_OCTETS_MINUTE = 20 * 1024;
const CIBLE_P95_MS = 3_000;
const JETON = randomBytes(32).toString('hex');

const centile = (valeurs, p) => {
  const triees = [...valeurs].sort((a, b) => a - b);
  return triees[Math.min(triees.length - 1, Math.ceil((p / 100) * triees.length) - 1)];
};

const profil = mkdtempSync(join(tmpdir(), 'kovali-banc-telephone-'));
const { hote, port } = await lancerHote(profil, JETON);

// Derived here, natively: the benchmark measures the exchange, not the sign-in.
const sel = randomBytes(16).toString('hex');
const deriver = (texte) => pbkdf2Sync(texte, Buffer.from(sel, 'hex'), 600_000, 32, 'sha256').toString('hex');
const maintenant = new Date().toISOString();
const proprietaire = {
  id: 'banc-proprietaire', identifiant: 'banc', nom_affiche: 'banc', nom_complet: 'Banc', role: 'proprietaire',
  sel_hex: sel, pin_hash_hex: deriver('135790'), actif: true, cree_le: maintenant,
};
const collaborateur = {
  id: 'banc-collaborateur', identifiant: 'awa', nom_affiche: 'awa', nom_complet: 'Awa Banc', role: 'gestionnaire',
  sel_hex: sel, pin_hash_hex: deriver('246810'), mot_de_passe_hash_hex: deriver('personnel'), premier_acces: false,
  actif: true, cree_le: maintenant,
};

const navigateur = await lancerChromium();
try {
  const page = await (await navigateur.newContext({ viewport: { width: 1366, height: 900 } })).newPage();
  await page.goto(`http://127.0.0.1:${port}/?jeton=${JETON}`);
  await page.getByTestId('ecran-premier-demarrage').waitFor();
  await semerDonnees(page, [proprietaire, collaborateur], NB_FICHES);
  await page.reload();
  await page.getByTestId('accueil').waitFor();
  await page.getByTestId('nav-equipe').first().click();
  await page.getByTestId('btn-toggle-wifi').click();
  await page.getByTestId('badge-serveur-wifi').getByText('Actif').waitFor({ timeout: 60_000 });
  const urlBase = (await page.getByTestId('badge-serveur-wifi').textContent()).match(/http:\/\/\S+/)[0];
  const base = `http://127.0.0.1:${new URL(urlBase).port}`;

  // The phone signs in over HTTP (the derivations are the ones above) and keeps the token in its tab.
  const connexion = await fetch(`${base}/api/wifi/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ identifiant: 'awa', pin_hash_hex: collaborateur.pin_hash_hex, mot_de_passe_hash_hex: collaborateur.mot_de_passe_hash_hex, device_label: 'Banc' }),
  });
  const { token } = await connexion.json();
  const telephone = await (await navigateur.newContext({ viewport: { width: 390, height: 844 } })).newPage();
  await telephone.goto(`${base}/`);
  await telephone.evaluate((t) => sessionStorage.setItem('kovali-wifi-secondary-token', t), token);
  await telephone.reload();
  await telephone.getByTestId('accueil').waitFor({ timeout: 60_000 });
  await telephone.getByTestId('kpi-total-fiches').getByText(String(NB_FICHES)).waitFor({ timeout: 60_000 });

  // Idle: every byte the phone receives over the network (headers and bodies as they came over the
  // wire); a 304 has no body and may end without a loading-finished event, so its head counts.
  const cdp = await telephone.context().newCDPSession(telephone);
  await cdp.send('Network.enable');
  const octetsParRequete = new Map();
  const statuts = {};
  const compter = (id, octets) => octetsParRequete.set(id, Math.max(octetsParRequete.get(id) ?? 0, octets));
  // During the saves: whole snapshots the phone downloads (each save should cost one).
  let snapshotsTelecharges = null;
  cdp.on('Network.responseReceived', (e) => {
    if (!e.response.url.startsWith('http')) return;
    if (snapshotsTelecharges !== null && e.response.status === 200 && e.response.url.includes('/api/wifi/snapshot')) snapshotsTelecharges++;
    statuts[e.response.status] = (statuts[e.response.status] ?? 0) + 1;
    compter(e.requestId, e.response.encodedDataLength);
  });
  cdp.on('Network.loadingFinished', (e) => {
    if (octetsParRequete.has(e.requestId)) compter(e.requestId, e.encodedDataLength);
  });
  await telephone.waitForTimeout(FENETRE_INACTIVE_MS);
  const octetsRecus = [...octetsParRequete.values()].reduce((a, b) => a + b, 0);
  const reponses = octetsParRequete.size;
  const statutsInactif = { ...statuts };
  const octetsMinute = Math.round((octetsRecus * 60_000) / FENETRE_INACTIVE_MS);

  // Saves: from the phone's tap on "Enregistrer" to the row on the owner's list.
  await page.getByTestId('nav-module1').click();
  await page.getByTestId('liste-module1').waitFor();
  await telephone.getByTestId('nav-bas-module1').click();
  await telephone.getByTestId('liste-module1').waitFor({ timeout: 60_000 });
  const delais = [];
  snapshotsTelecharges = 0;
  // Where the time goes, per save: from the tap to the change leaving the phone, from there to the
  // server's answer, from the answer to the end of the owner's pull that carried it, and from that
  // pull to the row on the owner's list.
  const phases = { envoi: [], reponse_serveur: [], attente_tirage: [], tirage_vers_liste: [] };
  let suivi = null;
  telephone.on('request', (r) => {
    if (suivi && r.url().endsWith('/api/wifi/mutate') && suivi.envoi === null) suivi.envoi = Date.now();
  });
  telephone.on('response', (r) => {
    if (suivi && r.url().endsWith('/api/wifi/mutate') && suivi.reponse === null) suivi.reponse = Date.now();
  });
  page.on('requestfinished', async (r) => {
    if (!suivi || !r.url().endsWith('/__hote/invoke') || !(r.postData() ?? '').includes('tirer_mutations_wifi')) return;
    const attendu = suivi;
    const fin = Date.now();
    const corps = await (await r.response())?.text().catch(() => '');
    if (attendu.tirage === null && corps?.includes(attendu.marque)) attendu.tirage = fin;
  });
  for (let i = 0; i < NB_ENREGISTREMENTS; i++) {
    const marque = randomBytes(3).toString('hex');
    const nom = `Banc téléphone ${i} ${marque}`;
    await telephone.getByTestId('ajouter-module1').click();
    await telephone.getByTestId('champ-nom_membre').fill(nom);
    await telephone.getByTestId('champ-numero_tour').fill('Semaine 50');
    await telephone.getByTestId('champ-quantite').fill('1');
    await telephone.getByTestId('champ-prix_unitaire').fill('5000');
    await telephone.getByTestId('champ-montant_verse').fill('5000');
    const vu = page.evaluate(
      (texte) =>
        new Promise((ok) => {
          const liste = document.querySelector('[data-testid="liste-module1"]');
          const present = () => [...document.querySelectorAll('[data-testid="liste-module1"] tbody tr')].some((tr) => tr.textContent.includes(texte));
          if (present()) return ok(Date.now());
          const obs = new MutationObserver(() => {
            if (present()) {
              obs.disconnect();
              ok(Date.now());
            }
          });
          obs.observe(liste?.parentElement ?? document.body, { childList: true, subtree: true, characterData: true });
        }),
      nom,
    );
    const debut = Date.now();
    suivi = { marque, envoi: null, reponse: null, tirage: null };
    await telephone.getByTestId('bouton-enregistrer').click();
    const fin = await vu;
    delais.push(fin - debut);
    const { envoi, reponse, tirage } = suivi;
    if (envoi !== null && reponse !== null && tirage !== null) {
      phases.envoi.push(envoi - debut);
      phases.reponse_serveur.push(reponse - envoi);
      phases.attente_tirage.push(tirage - reponse);
      phases.tirage_vers_liste.push(fin - tirage);
    }
    suivi = null;
    await telephone.getByTestId('liste-module1').waitFor();
  }

  const p50 = centile(delais, 50);
  const p95 = centile(delais, 95);
  const cibleOctetsAtteinte = octetsMinute < CIBLE_OCTETS_MINUTE;
  const cibleP95Atteinte = p95 < CIBLE_P95_MS;
  const atteintes = cibleOctetsAtteinte && cibleP95Atteinte;
  const repartition = Object.fromEntries(
    Object.entries(phases).flatMap(([nom, v]) => [[`${nom}_ms_p50`, centile(v, 50)], [`${nom}_ms_p95`, centile(v, 95)]]),
  );
  console.log(JSON.stringify({
    banc: 'telephone',
    fiches: NB_FICHES,
    fenetre_inactive_ms: FENETRE_INACTIVE_MS,
    reponses_recues_inactif: reponses,
    statuts_inactif: statutsInactif,
    octets_recus_par_minute_inactif: octetsMinute,
    cible_octets_par_minute_max: CIBLE_OCTETS_MINUTE,
    cible_octets_atteinte: cibleOctetsAtteinte,
    enregistrements: NB_ENREGISTREMENTS,
    enregistrement_vers_liste_maitre_ms_p50: p50,
    enregistrement_vers_liste_maitre_ms_p95: p95,
    cible_p95_ms_max: CIBLE_P95_MS,
    cible_p95_atteinte: cibleP95Atteinte,
    snapshots_telecharges_par_enregistrement: Number((snapshotsTelecharges / NB_ENREGISTREMENTS).toFixed(2)),
    repartition_mesuree_sur: phases.envoi.length,
    ...repartition,
    cibles_atteintes: atteintes,
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  hote.kill();
  rmSync(profil, { recursive: true, force: true });
}
