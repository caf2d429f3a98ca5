import { test, expect } from './fixtures';
import { lireJournal, reecrireJournal } from './comptes-outils';
import { ouvrirModule, ouvrirSession, remplirCotisation } from './espace-outils';
import AxeBuilder from '@axe-core/playwright';

test.use({ viewport: { width: 1366, height: 768 } });

// The owner is signed in on this device (accounts seeded, session open).
test.beforeEach(async ({ page }) => ouvrirSession(page));

test('le journal montre les entrées récentes en mots et à l’heure locale ; un verdict dépassé n’est plus montré', async ({ page }) => {
  test.setTimeout(120_000);
  await page.getByTestId('nav-journal').click();
  await page.getByTestId('btn-verifier-journal').click();
  await expect(page.getByTestId('resultat-journal')).toHaveText('Chaîne SHA-256 intacte (0 entrées).');

  await page.getByTestId('btn-accueil-contextuel').click();
  await page.getByTestId('charger-exemples-accueil').click();
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
  await ouvrirModule(page, 'module1');
  await page.getByRole('button', { name: 'Ajouter Cotisation' }).click();
  const recu = await remplirCotisation(page, { nom: 'Awa Mbemba', tour: 'Semaine 10', prix: '25 000', verse: '20000' });
  await expect(page.getByTestId('message-info-module')).toContainText('Enregistrement créé avec succès.');
  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('btn-sauver-structure').click();
  await expect(page.getByTestId('message-parametres')).toBeVisible();

  await page.getByTestId('nav-journal').click();
  const ecran = page.getByTestId('ecran-journal');
  const lignes = ecran.locator('tbody tr');
  await expect(lignes).toHaveCount(3);
  // The verdict of the empty journal no longer holds above three entries.
  await expect(page.getByTestId('resultat-journal')).toHaveCount(0);
  await expect(ecran.locator('thead th')).toHaveText(['Date et heure', 'Utilisateur', 'Action', 'Concerne', 'Empreinte']);
  // Newest first, in words, local time (Brazzaville, UTC+1) to the second, 12-character fingerprints.
  const cellules = (n: number) => lignes.nth(n).locator('td');
  await expect(cellules(0).nth(2)).toHaveText('Paramètres enregistrés');
  await expect(cellules(0).nth(3)).toHaveText("Profil de l'organisation");
  await expect(cellules(1).nth(2)).toHaveText('Création');
  await expect(cellules(1).nth(3)).toHaveText(`Cotisation ${recu} — Awa Mbemba — 20 000 FCFA`);
  await expect(cellules(2).nth(2)).toHaveText('Exemples générés');
  await expect(cellules(2).nth(3)).toHaveText('Tous les modules — 15 fiches');
  const derniere = (await lireJournal(page)).at(-1)!;
  const locale = new Date(Date.parse(derniere.horodatage) + 3_600_000);
  const deux = (n: number) => String(n).padStart(2, '0');
  await expect(cellules(0).nth(0)).toHaveText(
    `${deux(locale.getUTCDate())}/${deux(locale.getUTCMonth() + 1)}/${locale.getUTCFullYear()} ${deux(locale.getUTCHours())}:${deux(locale.getUTCMinutes())}:${deux(locale.getUTCSeconds())}`,
  );
  await expect(lignes.nth(0).locator('code')).toHaveText(/^[0-9a-f]{12}$/);

  await page.getByTestId('btn-verifier-journal').click();
  await expect(page.getByTestId('resultat-journal')).toHaveText('Chaîne SHA-256 intacte (3 entrées).');
  // Back on the journal with nothing written since: the verdict still holds and stays.
  await page.getByTestId('nav-membres').click();
  await page.getByTestId('nav-journal').click();
  await expect(ecran.locator('tbody tr')).toHaveCount(3);
  await expect(page.getByTestId('resultat-journal')).toHaveText('Chaîne SHA-256 intacte (3 entrées).');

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
