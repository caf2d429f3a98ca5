import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Browser, BrowserContext, Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { lireTable } from './comptes-outils';
import { DOSSIER_DOCUMENTS, JETON_E2E, PORT_E2E } from './constantes';
import { chargerExemples, modifierTelephone, ouvrirSession } from './espace-outils';

test.use({ viewport: { width: 1366, height: 768 } });

const PHRASE = 'Tontine des Halles 2026';
const TABLES = ['cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours'];
const DOSSIER_AUTO = join(DOSSIER_DOCUMENTS, 'Sauvegardes automatiques');
const EXTENSION = '.kovali-scellee.json';

const sauvegardesDans = (dossier: string): string[] => {
  try {
    return readdirSync(dossier).filter((n) => n.endsWith(EXTENSION)).sort();
  } catch {
    return [];
  }
};

/** Waits until the folder holds a backup other than those already seen; returns its name. */
async function nouvelleSauvegarde(dossier: string, dejaVues: readonly string[]): Promise<string> {
  let trouvee: string | undefined;
  await expect
    .poll(() => (trouvee = sauvegardesDans(dossier).find((n) => !dejaVues.includes(n))), { timeout: 30_000, message: `nouvelle sauvegarde dans ${dossier}` })
    .toBeDefined();
  return trouvee!;
}

async function ouvrirParametres(page: Page) {
  await page.getByTestId('bouton-parametres').click();
  await expect(page.getByTestId('ecran-parametres')).toBeVisible();
}

/** Closes the window as its user would, then opens the program again in the same profile, still signed in. */
async function fermerEtRouvrir(page: Page): Promise<Page> {
  const uid = await page.evaluate(() => sessionStorage.getItem('kovali-session-uid'));
  const contexte: BrowserContext = page.context();
  await page.close({ runBeforeUnload: true });
  const rouverte = await contexte.newPage();
  await rouverte.addInitScript((id) => id && sessionStorage.setItem('kovali-session-uid', id), uid);
  await rouverte.goto('/');
  await rouverte.getByTestId('accueil').waitFor();
  return rouverte;
}

async function autreAppareil(browser: Browser): Promise<Page> {
  const contexte = await browser.newContext({ viewport: { width: 1366, height: 768 }, locale: 'fr-FR', timezoneId: 'Africa/Brazzaville', baseURL: `http://127.0.0.1:${PORT_E2E}` });
  const page = await contexte.newPage();
  await page.goto(`/?jeton=${JETON_E2E}`);
  await ouvrirSession(page);
  return page;
}

test('automatic backups: set up once, written on closing into both folders without a question, a missing folder reported, opened by Python and restored elsewhere', async ({ page, browser }) => {
  // Two 600 000-iteration derivations in the browser and one in Python, on a shared machine.
  test.setTimeout(240_000);
  const cle = resolve(`build/e2e-cle-usb-${process.pid}-${Date.now()}`);
  mkdirSync(cle, { recursive: true });
  await ouvrirSession(page);
  await chargerExemples(page);
  const avantReglage = sauvegardesDans(DOSSIER_AUTO);

  // Set up once: the passphrase twice, then a first backup by itself.
  await ouvrirParametres(page);
  const carte = page.getByTestId('carte-sauvegardes-auto');
  await carte.getByTestId('input-phrase-auto').fill('abcde');
  await carte.getByTestId('btn-activer-sauvegardes-auto').click();
  await expect(carte.getByTestId('erreur-sauvegardes-auto')).toHaveText('La phrase secrète doit contenir au moins 6 caractères.');
  await carte.getByTestId('input-phrase-auto').fill(PHRASE);
  await carte.getByTestId('input-phrase-auto-confirmation').fill(PHRASE);
  await carte.getByTestId('btn-activer-sauvegardes-auto').click();
  await expect(page.getByTestId('message-parametres')).toHaveText("Sauvegardes automatiques activées : une première sauvegarde est en cours d'écriture.", { timeout: 60_000 });
  const premiere = await nouvelleSauvegarde(DOSSIER_AUTO, avantReglage);
  await expect(carte.getByTestId('etat-sauvegarde-auto')).toHaveText(/Dernière sauvegarde automatique : aujourd'hui à \d\d:\d\d — Documents$/);
  // The passphrase is kept nowhere in the clear: only the public key and the wrapped secret key.
  const reglage = (await lireTable<{ cle: string; valeur: unknown }>(page, 'parametres')).find((l) => l.cle === 'sauvegardes_auto');
  expect(JSON.stringify(reglage)).not.toContain(PHRASE);
  expect(Object.keys(reglage!.valeur as object).sort()).toEqual(['cle_publique', 'cle_secrete_protegee']);

  // A second folder, as a USB key would be.
  await carte.getByTestId('input-chemin-dossier-auto').fill(cle);
  await carte.getByTestId('input-libelle-dossier-auto').fill('clé USB');
  await carte.getByTestId('btn-ajouter-dossier-auto').click();
  await expect(page.getByTestId('message-parametres')).toHaveText('Le dossier « clé USB » recevra les prochaines sauvegardes automatiques.');
  await expect(carte.getByTestId('dossier-sauvegarde-auto')).toHaveCount(2);

  // Data changed, the window closed and opened again: a new backup in both folders, nothing asked.
  await modifierTelephone(page, '+242 06 111 22 33');
  const vues = [...avantReglage, premiere];
  let ouverte = await fermerEtRouvrir(page);
  const ecriteALaFermeture = await nouvelleSauvegarde(DOSSIER_AUTO, vues);
  await expect.poll(() => sauvegardesDans(cle), { timeout: 30_000 }).toEqual([ecriteALaFermeture]);
  await expect(ouverte.getByRole('dialog')).toHaveCount(0);
  // Two of one day: the folder keeps the newest only.
  await expect.poll(() => sauvegardesDans(DOSSIER_AUTO).filter((n) => !avantReglage.includes(n))).toEqual([ecriteALaFermeture]);
  await expect(ouverte.getByTestId('sauvegarde-auto-accueil')).toHaveText(/Dernière sauvegarde automatique : aujourd'hui à \d\d:\d\d — Documents, clé USB$/);

  // Python opens the file with the passphrase alone; it holds what the program shows.
  const texte = execFileSync('/usr/bin/python3', [join('e2e', 'ouvrir-scellee.py'), join(DOSSIER_AUTO, ecriteALaFermeture)], { input: PHRASE, encoding: 'utf8' });
  const contenu = JSON.parse(texte) as Record<string, { id: string; telephone?: string; code_membre?: string }[]>;
  for (const t of TABLES) {
    const montrees = (await lireTable<{ id: string }>(ouverte, t)).map((f) => f.id).sort();
    expect(contenu[t]!.map((f) => f.id).sort(), t).toEqual(montrees);
  }
  expect(contenu.membres_tontine!.find((m) => m.code_membre === 'MBR-MZB-001')?.telephone).toBe('+242 06 111 22 33');

  // The key is unplugged: that folder is reported, Documents still gets its file.
  rmSync(cle, { recursive: true, force: true });
  await modifierTelephone(ouverte, '+242 06 444 55 66');
  ouverte = await fermerEtRouvrir(ouverte);
  const sansCle = await nouvelleSauvegarde(DOSSIER_AUTO, [...vues, ecriteALaFermeture]);
  await expect(ouverte.getByText(/^Sauvegarde automatique non écrite dans « clé USB » \(Dossier introuvable \(clé USB débranchée \?\) : .+\)\.$/)).toBeVisible({ timeout: 30_000 });
  await expect(ouverte.getByTestId('sauvegarde-auto-accueil')).toHaveText(/Dernière sauvegarde automatique : aujourd'hui à \d\d:\d\d — Documents$/);
  await ouvrirParametres(ouverte);
  await expect(ouverte.getByTestId('echecs-sauvegarde-auto')).toContainText('Dernière tentative non écrite dans « clé USB » : Dossier introuvable');

  // A fresh installation: the automatic backup and the passphrase bring every record back.
  const autre = await autreAppareil(browser);
  await ouvrirParametres(autre);
  await autre.getByTestId('input-restaurer-sauvegarde').setInputFiles(join(DOSSIER_AUTO, sansCle));
  const dialogue = autre.getByTestId('modal-sauvegarde');
  await dialogue.getByTestId('input-phrase-sauvegarde').fill(PHRASE);
  await dialogue.getByTestId('confirmer-sauvegarde').click();
  await expect(dialogue.getByTestId('apercu-restauration')).toBeVisible({ timeout: 60_000 });
  await dialogue.getByTestId('confirmer-restauration').click();
  await expect(autre.getByTestId('message-parametres')).toHaveText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
  for (const t of TABLES) {
    const ids = async (p: Page) => (await lireTable<{ id: string }>(p, t)).map((f) => f.id).sort();
    expect(await ids(autre), t).toEqual(await ids(ouverte));
  }
  const membre = (await lireTable<{ code_membre?: string; telephone?: string }>(autre, 'membres_tontine')).find((m) => m.code_membre === 'MBR-MZB-001');
  expect(membre?.telephone).toBe('+242 06 444 55 66');
  await autre.context().close();
});
