import { test, expect } from './fixtures';
import { reecrireJournal } from './comptes-outils';
import { ouvrirSession } from './espace-outils';
import AxeBuilder from '@axe-core/playwright';

test.use({ viewport: { width: 1366, height: 768 } });

// The owner is signed in on this device (accounts seeded, session open).
test.beforeEach(async ({ page }) => ouvrirSession(page));

test('le journal montre les entrées récentes et vérifie la chaîne', async ({ page }) => {
  test.setTimeout(120_000);
  await page.getByTestId('nav-journal').click();
  await page.getByTestId('btn-verifier-journal').click();
  await expect(page.getByTestId('resultat-journal')).toHaveText('Chaîne SHA-256 intacte (0 entrées).');

  await page.getByTestId('btn-accueil-contextuel').click();
  await page.getByTestId('charger-exemples-accueil').click();
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('btn-sauver-structure').click();
  await expect(page.getByTestId('message-parametres')).toBeVisible();

  await page.getByTestId('nav-journal').click();
  const ecran = page.getByTestId('ecran-journal');
  await expect(ecran.locator('thead th')).toHaveText(['Horodatage UTC', 'Utilisateur', 'Action', 'Cible', 'Empreinte']);
  const lignes = ecran.locator('tbody tr');
  await expect(lignes).toHaveCount(2);
  // Newest first, UTC time to the second, 12-character fingerprints.
  await expect(lignes.nth(0)).toContainText('MAJ_PARAMETRES');
  await expect(lignes.nth(1)).toContainText('GENERATION_EXEMPLES');
  await expect(lignes.nth(1)).toContainText('tous_modules');
  await expect(lignes.nth(0).locator('td').nth(0)).toHaveText(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
  await expect(lignes.nth(0).locator('code')).toHaveText(/^[0-9a-f]{12}$/);

  await page.getByTestId('btn-verifier-journal').click();
  await expect(page.getByTestId('resultat-journal')).toHaveText('Chaîne SHA-256 intacte (2 entrées).');

  const analyse = await new AxeBuilder({ page }).analyze();
  expect(analyse.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => `${v.id} ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
});

test('une entrée altérée est signalée à son index', async ({ page }) => {
  await page.getByTestId('charger-exemples-accueil').click();
  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('btn-sauver-structure').click();
  await page.getByTestId('btn-sauver-structure').click();
  await expect(page.getByTestId('message-parametres')).toBeVisible();
  // Someone edits the second entry directly in the database.
  await reecrireJournal(page, 1, 'Autre organisation');
  await page.getByTestId('nav-journal').click();
  await page.getByTestId('btn-verifier-journal').click();
  await expect(page.getByTestId('resultat-journal')).toHaveText("Anomalie détectée à l'index 1.");
  await expect(page.getByTestId('ecran-journal').locator('tbody tr')).toHaveCount(3);
});
