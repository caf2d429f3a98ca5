import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { basename, join } from 'node:path';
import type { Browser, Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { ecrireLignes, lireJournal, lireTable } from './comptes-outils';
import { fichierDuMessage, JETON_E2E } from './constantes';
import { chargerExemples, modifierTelephone, ouvrirSession } from './espace-outils';
import { attendreEnVue } from './vue-outils';

test.use({ viewport: { width: 1366, height: 768 } });

// The owner is signed in on this device (accounts seeded, session open).
test.beforeEach(async ({ page }) => ouvrirSession(page));

const PHRASE = 'Tontine des Halles 2026';
const TABLES = ['cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours'];

/**
 * A second installation: another browser profile, its own database, the owner signed in.
 * `sansWebCrypto`: a page without crypto.subtle (plain HTTP), where the fallbacks run in workers.
 */
async function autreAppareil(browser: Browser, sansWebCrypto = false): Promise<Page> {
  const contexte = await browser.newContext({ viewport: { width: 1366, height: 768 }, locale: 'fr-FR', timezoneId: 'Africa/Brazzaville' });
  const page = await contexte.newPage();
  if (sansWebCrypto) await page.addInitScript(() => Object.defineProperty(Crypto.prototype, 'subtle', { get: () => undefined }));
  await page.goto(`/?jeton=${JETON_E2E}`);
  await ouvrirSession(page);
  return page;
}

async function ouvrirEquipe(page: Page) {
  await page.getByTestId('nav-equipe').first().click();
  await expect(page.getByTestId('ecran-equipe')).toBeVisible();
}

async function exporterPaquet(page: Page): Promise<string> {
  await ouvrirEquipe(page);
  const message = page.getByTestId('message-equipe');
  // The screen keeps its last message between visits: wait for this export's own.
  const avant = await message.innerText();
  await page.getByTestId('btn-exporter-paquet-sync').click();
  await expect(message).not.toHaveText(avant);
  await expect(message).toHaveText(
    /^Paquet de synchronisation exporté \(incluant \d+ suppression\(s\)\)\. Fichier « Paquet de synchronisation KOVALI \d{4}-\d\d-\d\d \d\dh\d\dm\d\ds\.json » enregistré dans le dossier Documents › KOVALI Moziba Pro\.$/,
  );
  return fichierDuMessage(await message.innerText())!;
}

async function importerPaquet(page: Page, chemin: string, attendu: string) {
  await ouvrirEquipe(page);
  await page.getByTestId('input-importer-paquet-sync').setInputFiles(chemin);
  await expect(page.getByTestId('message-equipe')).toHaveText(attendu);
}

async function ouvrirParametres(page: Page) {
  await page.getByTestId('bouton-parametres').click();
  await expect(page.getByTestId('ecran-parametres')).toBeVisible();
}

/** Exports a backup from the settings screen; returns the written file's path. */
async function exporterSauvegarde(page: Page, phrase: string, delai: number): Promise<string> {
  await ouvrirParametres(page);
  await page.getByTestId('btn-exporter-sauvegarde').click();
  const dialogue = page.getByTestId('modal-sauvegarde');
  await dialogue.getByTestId('input-phrase-sauvegarde').fill(phrase);
  await dialogue.getByTestId('input-phrase-sauvegarde-confirmation').fill(phrase);
  await dialogue.getByTestId('confirmer-sauvegarde').click();
  const message = page.getByTestId('message-parametres');
  await expect(message).toHaveText(/^Sauvegarde chiffrée AES-256-GCM créée\. Fichier « .+\.kovali\.json » enregistré dans le dossier Documents › KOVALI Moziba Pro\.$/, { timeout: delai });
  return fichierDuMessage(await message.innerText())!;
}

/** Restores a backup into a device that holds no record (no second confirmation is asked). */
async function restaurerSurAppareilVide(page: Page, chemin: string, phrase: string, delai: number) {
  await ouvrirParametres(page);
  // The restore button lies at the page's end: the view is there when the restore ends.
  await page.getByTestId('input-restaurer-sauvegarde').locator('..').scrollIntoViewIfNeeded();
  await page.getByTestId('input-restaurer-sauvegarde').setInputFiles(chemin);
  const dialogue = page.getByTestId('modal-sauvegarde');
  await dialogue.getByTestId('input-phrase-sauvegarde').fill(phrase);
  await dialogue.getByTestId('confirmer-sauvegarde').click();
  await expect(dialogue.getByTestId('apercu-restauration')).toBeVisible({ timeout: delai });
  await dialogue.getByTestId('confirmer-restauration').click();
  await expect(page.getByTestId('message-parametres')).toHaveText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
  await attendreEnVue(page.getByTestId('message-parametres'));
}

test('a backup exported on one device is decrypted by Python and restored on another, after a second confirmation', async ({ page, browser }) => {
  // Three 600 000-iteration derivations in the browser, one in Python, on a shared machine.
  test.setTimeout(180_000);
  await chargerExemples(page);
  await expect(page.getByTestId('rappel-sauvegarde-accueil')).toContainText("Aucune sauvegarde chiffrée n'a encore été exportée");
  await ouvrirParametres(page);
  await expect(page.getByTestId('rappel-sauvegarde-parametres')).toContainText("Aucune sauvegarde chiffrée n'a encore été exportée");
  await expect(page.getByTestId('etat-persistance')).toContainText("le navigateur peut effacer vos fiches de lui-même si l'ordinateur manque de place");
  // An edit not saved yet still goes into the backup.
  await page.getByTestId('param-nom-org').fill('Tontine des Halles');

  await page.getByTestId('btn-exporter-sauvegarde').click();
  const dialogue = page.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
  await expect(dialogue.getByRole('heading')).toHaveText('Exporter une sauvegarde chiffrée');
  await dialogue.getByTestId('input-phrase-sauvegarde').fill('abcde');
  await dialogue.getByTestId('confirmer-sauvegarde').click();
  await expect(dialogue.getByTestId('erreur-sauvegarde')).toHaveText('La phrase secrète doit contenir au moins 6 caractères.');
  await dialogue.getByTestId('input-phrase-sauvegarde').fill(PHRASE);
  await expect(dialogue.getByTestId('erreur-sauvegarde')).toHaveText('');
  // Typed twice: a slip in either is caught before the file is written.
  await dialogue.getByTestId('input-phrase-sauvegarde-confirmation').fill(`${PHRASE}.`);
  await dialogue.getByTestId('confirmer-sauvegarde').click();
  await expect(dialogue.getByTestId('erreur-sauvegarde')).toHaveText('Les deux phrases ne sont pas identiques : tapez la même dans les deux champs.');
  await dialogue.getByTestId('afficher-phrase-sauvegarde').check();
  await expect(dialogue.getByTestId('input-phrase-sauvegarde-confirmation')).toHaveValue(`${PHRASE}.`);
  await expect(dialogue.getByTestId('input-phrase-sauvegarde-confirmation')).toHaveAttribute('type', 'text');
  await dialogue.getByTestId('input-phrase-sauvegarde-confirmation').fill(PHRASE);
  await dialogue.getByTestId('confirmer-sauvegarde').click();

  const message = page.getByTestId('message-parametres');
  // The message names the file and its folder as a person finds them, not the machine's path.
  await expect(message).toHaveText(
    /^Sauvegarde chiffrée AES-256-GCM créée\. Fichier « Sauvegarde KOVALI \d{4}-\d\d-\d\d \d\dh\d\dm\d\ds\.kovali\.json » enregistré dans le dossier Documents › KOVALI Moziba Pro\.$/,
  );
  await expect(dialogue).toHaveCount(0);
  const chemin = fichierDuMessage(await message.innerText())!;
  expect(existsSync(chemin)).toBe(true);
  await expect(page.getByTestId('rappel-sauvegarde-parametres')).toHaveText(/^ ?Dernière sauvegarde chiffrée le \d\d\/\d\d\/\d{4} à \d\d:\d\d\.$/);

  // Outside the browser: Python's cryptography opens it with the same passphrase.
  const texte = execFileSync('/usr/bin/python3', [join('e2e', 'dechiffrer-sauvegarde.py'), chemin], { input: PHRASE, encoding: 'utf8' });
  const contenu = JSON.parse(texte) as Record<string, unknown>;
  expect(Object.keys(contenu)).toEqual(['application', 'exporte_le', 'structure', ...TABLES]);
  expect((contenu.structure as { nomOrganisme: string }).nomOrganisme).toBe('Tontine des Halles');
  expect(TABLES.map((t) => (contenu[t] as unknown[]).length)).toEqual([3, 3, 3, 3, 3]);
  // Named after its export time, in the device's local time.
  const exporte = await page.evaluate((iso) => {
    const d = new Date(iso);
    const deux = (n: number) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${deux(d.getMonth() + 1)}-${deux(d.getDate())} ${deux(d.getHours())}h${deux(d.getMinutes())}m${deux(d.getSeconds())}s`;
  }, contenu.exporte_le as string);
  expect(basename(chemin)).toBe(`Sauvegarde KOVALI ${exporte}.kovali.json`);

  // The other device holds newer changes (examples loaded after the export), an invitation and a tombstone.
  const autre = await autreAppareil(browser);
  await chargerExemples(autre);
  await ecrireLignes(autre, 'meta', [
    { cle: 'invitations_equipe', valeur: [{ code: '123456', identifiant: 'awa' }] },
    { cle: 'tombstones_sync', valeur: [{ table: 'membres_tontine', id: 'partie', deleted_at: '2026-12-01T10:00:00.000Z', deleted_by: 'tresoriere' }] },
  ]);
  const avant = {
    comptes: await lireTable(autre, 'comptes'),
    meta: await lireTable(autre, 'meta'),
    journal: await lireJournal(autre),
  };
  await ouvrirParametres(autre);
  await autre.getByTestId('input-restaurer-sauvegarde').setInputFiles(chemin);
  const restauration = autre.getByRole('dialog', { name: 'Sauvegarde chiffrée AES-256-GCM' });
  await expect(restauration.getByRole('heading')).toHaveText('Restaurer une sauvegarde chiffrée');
  await restauration.getByTestId('input-phrase-sauvegarde').fill(`${PHRASE} `);
  await restauration.getByTestId('confirmer-sauvegarde').click();
  await expect(restauration.getByTestId('erreur-sauvegarde')).toHaveText('Phrase secrète incorrecte ou fichier de sauvegarde invalide.', { timeout: 30_000 });

  await restauration.getByTestId('input-phrase-sauvegarde').fill(PHRASE);
  await restauration.getByTestId('confirmer-sauvegarde').click();
  await expect(restauration.getByTestId('apercu-restauration')).toBeVisible({ timeout: 30_000 });
  await expect(restauration.getByTestId('apercu-cotisations_tontine')).toHaveText(/3\s*3$/);
  await expect(restauration.getByTestId('avertissement-restauration')).toContainText('alors que cet appareil contient des modifications plus récentes');
  // Nothing is replaced before the second confirmation.
  await restauration.getByTestId('confirmer-restauration').click();
  await expect(restauration.getByTestId('seconde-confirmation')).toBeVisible();
  expect(await lireJournal(autre)).toEqual(avant.journal);
  await restauration.getByTestId('confirmer-remplacement').click();
  await expect(autre.getByTestId('message-parametres')).toHaveText('Sauvegarde restaurée : 5 module(s), 15 fiche(s).');
  await expect(restauration).toHaveCount(0);

  // The records and the profile come back; accounts, invitations and tombstones stay; one journal entry more.
  for (const t of TABLES) {
    expect((await lireTable<{ id: string }>(autre, t)).map((f) => f.id).sort()).toEqual((contenu[t] as { id: string }[]).map((f) => f.id).sort());
  }
  expect(await lireTable(autre, 'comptes')).toEqual(avant.comptes);
  expect(await lireTable(autre, 'meta')).toEqual(avant.meta);
  const journal = await lireJournal(autre);
  expect(journal.slice(0, -1)).toEqual(avant.journal);
  expect(journal.slice(-1).map((e) => [e.action, e.cible, e.details, e.utilisateur])).toEqual([
    ['RESTAURATION_SAUVEGARDE', 'base_locale', 'tables=5;lignes=15', 'tresoriere'],
  ]);
  await autre.getByTestId('btn-accueil-contextuel').click();
  await expect(autre.getByTestId('accueil')).toContainText('Tableau de bord — Tontine des Halles');
  await expect(autre.getByTestId('kpi-total-fiches')).toHaveText('15');
  await autre.context().close();
});

test('a sync package merges into another installation, again changes nothing, and a concurrent edit is settled in the conflict window', async ({ page, browser }) => {
  test.setTimeout(120_000);
  await chargerExemples(page);
  const premier = await exporterPaquet(page);

  const autre = await autreAppareil(browser);
  await importerPaquet(autre, premier, 'Synchronisation : 15 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
  const tables = async () => Promise.all(TABLES.map((t) => lireTable(autre, t)));
  const apresPremier = await tables();
  await importerPaquet(autre, premier, 'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
  expect(await tables()).toEqual(apresPremier);
  await autre.getByTestId('btn-accueil-contextuel').click();
  await expect(autre.getByTestId('kpi-total-fiches')).toHaveText('15');

  // Both devices change the same member: version 2 on each side, with different phones.
  await modifierTelephone(page, '+242 06 111 11 11');
  await modifierTelephone(autre, '+242 06 222 22 22');
  const second = await exporterPaquet(page);
  await importerPaquet(autre, second, 'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.');

  const fenetre = autre.getByTestId('modal-conflits-sync');
  await expect(fenetre).toBeVisible();
  await expect(fenetre.getByTestId('conflit-source')).toHaveText('Conflit paquet local (.json)');
  await expect(fenetre.getByTestId('conflit-titre')).toHaveText('Conflit de synchronisation (1 restant)');
  await expect(fenetre.getByTestId('table-conflit')).toContainText('+242 06 222 22 22');
  await expect(fenetre.getByTestId('table-conflit')).toContainText('+242 06 111 11 11');
  await fenetre.getByTestId('conflit-prendre-distant').click();
  await expect(fenetre).toHaveCount(0);

  const membre = (await lireTable<Record<string, unknown>>(autre, 'membres_tontine')).find((f) => f.code_membre === 'MBR-MZB-001')!;
  expect([membre.telephone, membre.version_enregistrement]).toEqual(['+242 06 111 11 11', 3]);
  const journal = (await lireJournal(autre)).map((e) => [e.action, e.details]);
  expect(journal.filter(([a]) => a === 'IMPORT_PAQUET_SYNC').map(([, d]) => d)).toEqual([
    'ajoutes=15;remplaces=0;supprimes=0;conflits=0',
    'ajoutes=0;remplaces=0;supprimes=0;conflits=0',
    'ajoutes=0;remplaces=0;supprimes=0;conflits=1',
  ]);
  expect(journal.at(-1)).toEqual(['CONFLIT_RESOLU_DISTANT', 'version=3']);
  await autre.context().close();
});

test('a backup written without crypto.subtle (AES-GCM in a worker) restores with WebCrypto, and the other way round', async ({ page, browser }) => {
  // Two 600 000-iteration derivations run in the fallback's worker, on a shared machine.
  test.setTimeout(240_000);
  const DELAI_SECOURS = 120_000;
  const ids = async (p: Page) => Promise.all(TABLES.map(async (t) => (await lireTable<{ id: string }>(p, t)).map((f) => f.id).sort()));
  await chargerExemples(page);
  const attendus = await ids(page);
  const parWebCrypto = await exporterSauvegarde(page, PHRASE, 30_000);

  const sansSubtle = await autreAppareil(browser, true);
  expect(await sansSubtle.evaluate(() => typeof crypto.subtle)).toBe('undefined');
  // The fallback's own worker scripts must load from the host under its security policy.
  const ouvriers: string[] = [];
  sansSubtle.on('worker', (w) => ouvriers.push(w.url()));
  await restaurerSurAppareilVide(sansSubtle, parWebCrypto, PHRASE, DELAI_SECOURS);
  expect(await ids(sansSubtle)).toEqual(attendus);
  expect(ouvriers.some((u) => /aes\.worker/.test(u))).toBe(true);

  const parSecours = await exporterSauvegarde(sansSubtle, PHRASE, DELAI_SECOURS);
  expect(parSecours).not.toBe(parWebCrypto);
  // Outside the browser too: Python's cryptography opens what the fallback wrote.
  const texte = execFileSync('/usr/bin/python3', [join('e2e', 'dechiffrer-sauvegarde.py'), parSecours], { input: PHRASE, encoding: 'utf8' });
  expect(TABLES.map((t) => ((JSON.parse(texte) as Record<string, { id: string }[]>)[t] ?? []).map((f) => f.id).sort())).toEqual(attendus);

  const avecSubtle = await autreAppareil(browser);
  await restaurerSurAppareilVide(avecSubtle, parSecours, PHRASE, 30_000);
  expect(await ids(avecSubtle)).toEqual(attendus);
  await sansSubtle.context().close();
  await avecSubtle.context().close();
});
