// The owner's team console with 5 000 records: the host in browser mode, the team server started
// from the team screen, then idle cycles (no phone, no change). Main-thread CPU time of the page
// (Chromium's ThreadTime) over a window with the server running less the same window with it
// stopped, per cycle (and, as an upper bound, all of it charged to the cycles), with the tasks' wall
// time beside; and the snapshot bytes idle cycles send to the host. Prints one JSON line; exits 1 when a target is missed.
/* global process, console, Buffer */
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { lancerChromium } from './chromium.mjs';
import { lancerHote, proprietaireBanc, semerDonnees } from './harnais.mjs';

const NB_FICHES = 5_000;
const FENETRE_MS = 30_000;
const REPOS_MS = 5_000;
const CIBLE_CYCLE_MS = 30;
const JETON = randomBytes(32).toString('hex');

const profil = mkdtempSync(join(tmpdir(), 'kovali-banc-console-'));
const { hote, port } = await lancerHote(profil, JETON);

const proprietaire = proprietaireBanc();

const navigateur = await lancerChromium();
try {
  const page = await (await navigateur.newContext({ viewport: { width: 1366, height: 900 } })).newPage();
  await page.goto(`http://127.0.0.1:${port}/?jeton=${JETON}`);
  await page.getByTestId('ecran-premier-demarrage').waitFor();
  await semerDonnees(page, [proprietaire], NB_FICHES);
  await page.reload();
  await page.getByTestId('accueil').waitFor();

  // Every host command the page sends, by name, with the size of its arguments.
  const commandes = [];
  page.on('request', (r) => {
    if (!r.url().endsWith('/__hote/invoke')) return;
    const corps = r.postData() ?? '';
    try {
      commandes.push({ commande: JSON.parse(corps).commande, octets: Buffer.byteLength(corps) });
    } catch {
      // Not a command.
    }
  });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  // Main-thread CPU time (ThreadTime) is what the page's work costs; task wall time (TaskDuration)
  // also counts the moments other processes of a loaded machine held the core.
  const tempsTaches = async () => {
    const metriques = (await cdp.send('Performance.getMetrics')).metrics;
    const ms = (nom) => metriques.find((m) => m.name === nom).value * 1000;
    return { cpu: ms('ThreadTime'), mur: ms('TaskDuration') };
  };
  const ecart = (a, b) => ({ cpu: b.cpu - a.cpu, mur: b.mur - a.mur });

  // Both windows on the team screen, after the frame has settled: the cycles are all that differs.
  await page.getByTestId('nav-equipe').first().click();
  await page.getByTestId('ecran-equipe').waitFor();
  await page.waitForTimeout(REPOS_MS);
  const repos0 = await tempsTaches();
  await page.waitForTimeout(FENETRE_MS);
  const repos = ecart(repos0, await tempsTaches());

  await page.getByTestId('btn-toggle-wifi').click();
  await page.getByTestId('badge-serveur-wifi').getByText('Actif').waitFor({ timeout: 60_000 });
  const demarrage = commandes.find((c) => c.commande === 'demarrer_serveur_wifi');
  await page.waitForTimeout(REPOS_MS);
  commandes.length = 0;
  const actif0 = await tempsTaches();
  await page.waitForTimeout(FENETRE_MS);
  const actif = ecart(actif0, await tempsTaches());
  const cycles = commandes.filter((c) => c.commande === 'tirer_mutations_wifi').length;
  const publies = commandes.filter((c) => c.commande === 'maj_snapshot_wifi');
  await page.getByTestId('btn-toggle-wifi').click();
  await page.getByTestId('badge-serveur-wifi').getByText('arrêté').waitFor({ timeout: 60_000 });

  // What the cycles add to the page's own main-thread CPU time over the same length of time; and,
  // as an upper bound, all the page's work while the server runs charged to the cycles.
  const parCycle = cycles > 0 ? (actif.cpu - repos.cpu) / cycles : Number.POSITIVE_INFINITY;
  const parCycleBrut = cycles > 0 ? actif.cpu / cycles : Number.POSITIVE_INFINITY;
  const atteintes = parCycle < CIBLE_CYCLE_MS && cycles > 0;
  console.log(JSON.stringify({
    banc: 'console_equipe',
    fiches: NB_FICHES,
    octets_snapshot_demarrage: demarrage?.octets ?? 0,
    fenetre_ms: FENETRE_MS,
    cycles_inactifs: cycles,
    fil_principal_ms_par_cycle_inactif: Number(parCycle.toFixed(2)),
    cible_fil_principal_ms_par_cycle_max: CIBLE_CYCLE_MS,
    fil_principal_ms_par_cycle_inactif_brut: Number(parCycleBrut.toFixed(2)),
    cpu_fil_principal_ms_serveur_actif: Number(actif.cpu.toFixed(1)),
    cpu_fil_principal_ms_serveur_arrete: Number(repos.cpu.toFixed(1)),
    taches_ms_serveur_actif: Number(actif.mur.toFixed(1)),
    taches_ms_serveur_arrete: Number(repos.mur.toFixed(1)),
    publications_inactives: publies.length,
    octets_publies_inactifs: publies.reduce((s, c) => s + c.octets, 0),
    cibles_atteintes: atteintes,
    charge_moyenne_1min: Number(loadavg()[0].toFixed(2)),
  }));
  process.exitCode = atteintes ? 0 : 1;
} finally {
  await navigateur.close();
  hote.kill('SIGTERM');
  await new Promise((ok) => (hote.exitCode !== null ? ok() : hote.once('exit', ok)));
  rmSync(profil, { recursive: true, force: true });
}
