// Owner first run, sign-in and lock on the owner's device, driven as a person would.
import type { Page } from '@playwright/test';
import { test, expect as expectBase } from './fixtures';
import { DOSSIER_CAPTURES } from './constantes';
import { compte, ecrireLignes, forcerEchecLecture, lireJournal, lireTable, semerComptes } from './comptes-outils';

// PBKDF2 runs for real (600 000 iterations) on a machine the whole suite shares: waits are generous.
const expect = expectBase.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

const DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';

async function deverrouiller(page: Page, identifiant: string | null, pin: string) {
  if (identifiant !== null) await page.getByTestId('login-identifiant').fill(identifiant);
  await page.getByTestId('login-pin').fill(pin);
  await page.getByTestId('bouton-deverrouiller').click();
}

/** What the page keeps in its storages, keys and values. */
function stockages(page: Page): Promise<string> {
  return page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }]));
}

test('first run, reload, restart and unlock of the owner "  Tresorier  "', async ({ page, browser }) => {
  const ecran = page.getByTestId('ecran-premier-demarrage');
  await expect(ecran).toContainText("Initialisation de l'appareil maître");
  await expect(page.getByTestId('champ-identifiant')).toHaveValue('proprietaire');

  // Letters never reach the PIN; the value is cut to six digits.
  await page.getByTestId('champ-pin').pressSequentially('1a2b3c4d5e6f7');
  await expect(page.getByTestId('champ-pin')).toHaveValue('123456');
  await page.getByTestId('champ-identifiant').fill('  Tresorier  ');
  await page.getByTestId('champ-pin').fill('');
  await page.getByTestId('champ-pin').pressSequentially('1234');
  await page.getByTestId('bouton-creer-proprietaire').click();
  await expect(page.getByTestId('erreur-premier-demarrage')).toHaveText('Le code PIN doit comporter exactement 6 chiffres.');

  // A reload in the middle brings back the step and the values, never the PIN.
  await page.getByTestId('bouton-etape-suivante').click();
  await expect(page.getByTestId('champ-fonction')).toHaveValue('Le Directeur');
  await page.reload();
  await expect(page.getByTestId('champ-fonction')).toHaveValue('Le Directeur');
  await page.getByTestId('bouton-etape-precedente').click();
  await expect(page.getByTestId('champ-identifiant')).toHaveValue('  Tresorier  ');
  await expect(page.getByTestId('champ-pin')).toHaveValue('');
  expect(await stockages(page)).not.toContain('1234');

  await page.getByTestId('champ-pin').fill('739146');
  // A double click while the PIN derives must not make two owners.
  await page.getByTestId('bouton-creer-proprietaire').dblclick();
  await expect(page.getByTestId('accueil')).toBeVisible({ timeout: 20_000 });
  await page.screenshot({ path: `${DOSSIER_CAPTURES}/comptes-accueil-apres-creation.png` });

  const [proprietaire, ...autres] = await lireTable<Record<string, unknown>>(page, 'comptes');
  expect(autres).toEqual([]);
  expect(proprietaire).toMatchObject({ identifiant: 'Tresorier', nom_complet: 'Tresorier', role: 'proprietaire', actif: true });
  const [structure] = await lireTable<{ valeur: Record<string, unknown> }>(page, 'parametres');
  expect(structure!.valeur).toMatchObject({
    nomOrganisme: 'Mon Entreprise', villeSignature: 'Brazzaville', signataireFonction: 'Le Directeur', paysCode: 'CG',
    mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)',
  });
  const journal = await lireJournal(page);
  expect(journal).toHaveLength(1);
  expect(journal[0]).toMatchObject({
    action: 'INITIALISATION', utilisateur: 'Tresorier', cible: 'appareil_maitre', details: 'Mon Entreprise', hash_precedent: '0'.repeat(64),
  });
  // No PIN, salt or derived value in the storages, on the screen or in the journal.
  const secrets = ['739146', String(proprietaire!.sel_hex), String(proprietaire!.pin_hash_hex)];
  const visibles = [await stockages(page), await page.locator('body').innerText(), JSON.stringify(journal)];
  for (const s of secrets) for (const v of visibles) expect(v).not.toContain(s);
  expect(await stockages(page)).not.toContain('kovali-assistant-draft-v1');

  // A reload keeps the window's session.
  await page.reload();
  await expect(page.getByTestId('accueil')).toBeVisible();

  // A restart: the same profile (database, local storage, cookie) in a new browser session.
  const etat = await page.context().storageState({ indexedDB: true });
  const redemarre = await browser.newContext({ storageState: etat });
  const page2 = await redemarre.newPage();
  await page2.goto('/');
  await expect(page2.getByTestId('ecran-connexion')).toContainText(DEMARRAGE);
  await expect(page2.getByTestId('login-identifiant')).toHaveValue('Tresorier');
  await expect(page2.getByTestId('etat-pin')).toHaveText('Saisissez vos 6 chiffres');

  await deverrouiller(page2, 'tresorier', '111111');
  await expect(page2.getByTestId('erreur-connexion')).toHaveText('Code PIN incorrect. Veuillez réessayer.');
  await expect(page2.getByTestId('login-pin')).toHaveValue('');
  await page2.getByTestId('login-pin').pressSequentially('73');
  await expect(page2.getByTestId('erreur-connexion')).toHaveText('');
  await expect(page2.getByTestId('etat-pin')).toHaveText('2 / 6 chiffres saisis');
  await page2.getByTestId('login-pin').pressSequentially('9146');
  await expect(page2.getByTestId('etat-pin')).toHaveText('PIN complet — prêt à déverrouiller');
  await page2.getByTestId('bouton-deverrouiller').click();
  await expect(page2.getByTestId('accueil')).toBeVisible({ timeout: 20_000 });
  await redemarre.close();
});

test('revoked collaborator refused by hand, the list of active accounts, the checks before the PIN', async ({ page }) => {
  const proprietaire = compte('Tresorier', 'proprietaire', '000000');
  const awa = compte('awa', 'operateur', '222222', false, 'Awa Mbemba');
  await semerComptes(page, [proprietaire, awa]);

  // One active account: a text input, prefilled with it.
  const champ = page.getByTestId('login-identifiant');
  await expect(champ).toHaveJSProperty('tagName', 'INPUT');
  await expect(champ).toHaveValue('Tresorier');
  const erreur = page.getByTestId('erreur-connexion');
  for (const [identifiant, pin, message] of [
    ['  ', '222222', 'Sélectionnez ou saisissez votre identifiant.'],
    ['awa', '2222', 'Saisissez votre code PIN personnel à 6 chiffres.'],
    ['inconnu', '222222', 'Identifiant introuvable sur cet appareil.'],
    ['AWA', '222222', 'Ce compte a été révoqué par le Propriétaire.'],
  ] as const) {
    await deverrouiller(page, identifiant, pin);
    await expect(erreur).toHaveText(message);
    await expect(page.getByTestId('login-pin')).toHaveValue(pin);
  }

  // Two active accounts: a list of the active ones only.
  const zoe = compte('zoe', 'lecteur', '333333', true, 'Zoé Okemba');
  await ecrireLignes(page, 'comptes', [zoe]);
  await page.reload();
  await expect(champ).toHaveJSProperty('tagName', 'SELECT');
  await expect(champ.locator('option')).toHaveText(['Tresorier (Tresorier)', 'Zoé Okemba (zoe)']);
  await page.screenshot({ path: `${DOSSIER_CAPTURES}/comptes-verrouillage-liste.png` });
});

test('an unreadable accounts table shows its error and "Réessayer", never the first-run screen', async ({ page }) => {
  const proprietaire = compte('Tresorier', 'proprietaire', '000000');
  await semerComptes(page, [proprietaire], proprietaire);
  await expect(page.getByTestId('accueil')).toBeVisible();
  await forcerEchecLecture(page, ['comptes']);
  await page.reload();
  const erreur = page.getByTestId('erreur-demarrage');
  await expect(erreur.locator('span')).toHaveText('Lecture des comptes impossible : le navigateur a signalé une erreur de stockage inconnue.');
  await expect(page.getByTestId('ecran-premier-demarrage')).toHaveCount(0);
  await expect(page.getByTestId('accueil')).toHaveCount(0);

  await forcerEchecLecture(page, []);
  await erreur.getByRole('button', { name: 'Réessayer' }).click();
  await expect(page.getByTestId('accueil')).toBeVisible();
});

test('inactivity lock between 15:00 and 15:15, background lock, and activity that keeps it open', async ({ page }) => {
  await page.clock.install();
  await page.reload();
  const proprietaire = compte('Tresorier', 'proprietaire', '000000');
  await semerComptes(page, [proprietaire], proprietaire);
  await expect(page.getByTestId('accueil')).toBeVisible();

  // Pointer moves are not activity. The installed clock also flows with real time, so the
  // check before the limit keeps a few seconds of slack for a loaded machine.
  await page.mouse.move(10, 10);
  await page.clock.runFor('14:30');
  await page.mouse.move(200, 200);
  await page.clock.runFor('00:15');
  await expect(page.getByTestId('accueil')).toBeVisible();
  await page.clock.runFor('00:30');
  await expect(page.getByTestId('ecran-connexion')).toContainText("Verrouillage automatique après 15 minutes d'inactivité.");
  expect(await page.evaluate(() => sessionStorage.getItem('kovali-session-uid'))).toBeNull();

  // Unlocked again (the marker, as an unlock writes it): a press keeps it open past 15 minutes.
  await page.evaluate((id) => sessionStorage.setItem('kovali-session-uid', id), proprietaire.id);
  await page.reload();
  await expect(page.getByTestId('accueil')).toBeVisible();
  await page.clock.runFor('10:00');
  await page.keyboard.press('Shift');
  await page.clock.runFor('10:00');
  await expect(page.getByTestId('accueil')).toBeVisible();

  const cacher = (cache: boolean) =>
    page.evaluate((c) => {
      Object.defineProperty(document, 'visibilityState', { value: c ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, cache);
  // Ten minutes in the background right after activity: still open.
  await page.keyboard.press('Shift');
  await cacher(true);
  await page.clock.runFor('10:00');
  await cacher(false);
  await expect(page.getByTestId('accueil')).toBeVisible();
  // Sixteen minutes hidden while no timer ran: the background reason.
  await page.keyboard.press('Shift');
  await cacher(true);
  await page.clock.setSystemTime((await page.evaluate(() => Date.now())) + 16 * 60_000);
  await cacher(false);
  await expect(page.getByTestId('ecran-connexion')).toContainText('Verrouillage automatique après 15 minutes en arrière-plan.');
});

test('manual lock from the header and from both drawers', async ({ page }) => {
  const proprietaire = compte('Tresorier', 'proprietaire', '000000');
  await semerComptes(page, [proprietaire], proprietaire);
  const rouvrir = async () => {
    await page.evaluate((id) => sessionStorage.setItem('kovali-session-uid', id), proprietaire.id);
    await page.reload();
    await expect(page.getByTestId('accueil')).toBeVisible();
  };
  const verrouillee = async () => {
    await expect(page.getByTestId('ecran-connexion')).toContainText('Session verrouillée manuellement.');
    expect(await page.evaluate(() => sessionStorage.getItem('kovali-session-uid'))).toBeNull();
  };

  await expect(page.getByTestId('bouton-verrouiller')).toHaveAttribute('title', 'Verrouiller (Tresorier)');
  await expect(page.getByTestId('bouton-verrouiller')).toHaveAccessibleName('Verrouiller la session');
  await page.getByTestId('bouton-verrouiller').click();
  await verrouillee();
  await page.reload();
  await expect(page.getByTestId('ecran-connexion')).toContainText(DEMARRAGE);

  // The last entry of each drawer, on a phone.
  await page.setViewportSize({ width: 390, height: 800 });
  await rouvrir();
  await page.getByTestId('btn-nav-plus').click();
  await page.getByTestId('drawer-plus').getByRole('button', { name: 'Verrouiller', exact: true }).click();
  await verrouillee();
  // The modules drawer, on the same phone: its last entry stays above the bottom bar.
  await rouvrir();
  await page.getByTestId('bouton-menu-mobile').click();
  await page.getByTestId('drawer-modules').getByRole('button', { name: 'Verrouiller la session', exact: true }).click();
  await verrouillee();
  await expect(page.getByTestId('drawer-modules')).toHaveCount(0);
});

test('the theme follows the signed-in account', async ({ page }) => {
  const proprietaire = compte('Tresorier', 'proprietaire', '000000');
  const lea = compte('lea', 'lecteur', '333333');
  await semerComptes(page, [proprietaire, lea], proprietaire);
  const ouvrir = async (c: typeof lea) => {
    await page.evaluate((id) => sessionStorage.setItem('kovali-session-uid', id), c.id);
    await page.reload();
    await expect(page.getByTestId('accueil')).toBeVisible();
  };
  const theme = page.locator('html');
  await expect(theme).toHaveAttribute('data-theme', 'clair');
  await page.getByTestId('bouton-theme').click();
  await expect(theme).toHaveAttribute('data-theme', 'sombre');
  // An account that never chose takes the device's last choice, then keeps its own.
  await ouvrir(lea);
  await expect(theme).toHaveAttribute('data-theme', 'sombre');
  await page.getByTestId('bouton-theme').click();
  await expect(theme).toHaveAttribute('data-theme', 'clair');
  await ouvrir(proprietaire);
  await expect(theme).toHaveAttribute('data-theme', 'sombre');
  await ouvrir(lea);
  await expect(theme).toHaveAttribute('data-theme', 'clair');
});
