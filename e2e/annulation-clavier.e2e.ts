// A deletion undone from its message, exactly; the workspace's keyboard; reports cleared by a search.
import { test, expect } from './fixtures';
import { lireJournal, lireTable } from './comptes-outils';
import { DOSSIER_CAPTURES } from './constantes';
import { ouvrirModule, ouvrirSession, remplirCotisation } from './espace-outils';

const message = (page: import('@playwright/test').Page) => page.getByTestId('message-info-module');
const lignes = (page: import('@playwright/test').Page) => page.getByTestId('liste-module1').locator('tbody tr');
const parId = <T extends { id: string }>(l: T[]) => [...l].sort((a, b) => (a.id < b.id ? -1 : 1));

test.describe('annuler une suppression', () => {
  test.use({ viewport: { width: 1366, height: 768 } });

  test('« Annuler » remet les fiches à l’identique (mêmes ids et versions), le journal garde les deux ; le délai passé, le bouton disparaît', async ({ page }) => {
    test.setTimeout(90_000);
    await ouvrirSession(page);
    await ouvrirModule(page, 'module1');
    for (const nom of ['Awa Mbemba', 'Pauline Nganga']) {
      await page.getByTestId('ajouter-module1').click();
      await remplirCotisation(page, { nom, tour: 'Semaine 10', prix: '25000', verse: '20000' });
      await expect(message(page)).toContainText('Enregistrement créé avec succès.');
    }
    // One of them at version 2, so that the version is seen to come back too.
    await page.getByTestId('modifier-ligne-module1').first().click();
    await page.getByTestId('champ-montant_verse').fill('25000');
    await page.getByTestId('champ-statut').selectOption('Payée à temps');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(message(page)).toContainText('Modifications enregistrées.');
    const avant = parId(await lireTable<{ id: string; version_enregistrement: number }>(page, 'cotisations_tontine'));
    expect(avant.map((f) => f.version_enregistrement).sort()).toEqual([1, 2]);

    await page.getByLabel('Tout sélectionner').check();
    await page.getByRole('button', { name: 'Supprimer (2)' }).click();
    await page.getByTestId('confirmer-suppression').click();
    await expect(message(page)).toContainText('2 élément(s) supprimé(s). Vous pouvez annuler pendant quelques secondes.');
    await expect(page.getByText('Créer le premier élément')).toBeVisible();
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/annulation-suppression-bureau.png` });

    await page.getByTestId('annuler-suppression').click();
    await expect(message(page)).toContainText("2 élément(s) restauré(s) à l'identique.");
    await expect(lignes(page)).toHaveCount(2);
    expect(parId(await lireTable<{ id: string; version_enregistrement: number }>(page, 'cotisations_tontine'))).toEqual(avant);
    const meta = await lireTable<{ cle: string; valeur: { id: string }[] }>(page, 'meta');
    expect(meta.find((l) => l.cle === 'tombstones_sync')?.valeur ?? []).toEqual([]);
    const actions = (await lireJournal(page)).map((e) => `${e.action} ${e.details}`);
    expect(actions.slice(-2)).toEqual(['SUPPRESSION_GROUPEE nb=2', 'ANNULATION_SUPPRESSION nb=2']);

    // Undone once is done: the message no longer offers it. A new deletion's offer ends after its delay.
    await expect(page.getByTestId('annuler-suppression')).toHaveCount(0);
    await page.getByTestId('action-ouvrir-module1').first().click();
    await page.getByTestId('supprimer-fiche-module1').click();
    await page.getByTestId('confirmer-suppression').click();
    await expect(page.getByTestId('annuler-suppression')).toBeVisible();
    await expect(page.getByTestId('annuler-suppression')).toHaveCount(0, { timeout: 20_000 });
    await expect(message(page)).toContainText('1 élément(s) supprimé(s) définitivement.');
    await expect(lignes(page)).toHaveCount(1);
  });
});

test.describe('clavier et comptes rendus', () => {
  for (const taille of [
    { nom: 'bureau', width: 1366, height: 768 },
    { nom: 'telephone', width: 390, height: 844 },
  ]) {
    test(`Ctrl+N, « / » et Échap ; une recherche efface le compte rendu (${taille.nom})`, async ({ page }) => {
      await page.setViewportSize({ width: taille.width, height: taille.height });
      await ouvrirSession(page);
      await ouvrirModule(page, 'module1');

      await page.keyboard.press('Control+n');
      await expect(page.getByTestId('barre-contextuelle-module')).toContainText('Nouveau · Cotisation');
      await page.keyboard.press('Escape');
      await expect(page.getByTestId('barre-contextuelle-module')).toHaveCount(0);

      // Échap from a field of a form with changes asks first, as the other ways out do.
      await page.keyboard.press('Control+n');
      await page.getByTestId('champ-nom_membre').fill('Awa Mbemba');
      await page.getByTestId('champ-nom_membre').press('Escape');
      await expect(page.getByTestId('modal-protection-saisie')).toBeVisible();
      await page.getByTestId('btn-continuer-saisie').click();
      await remplirCotisation(page, { nom: 'Awa Mbemba', tour: 'Semaine 10', prix: '25000', verse: '25000' });
      await expect(message(page)).toContainText('Enregistrement créé avec succès.');
      // Back on the list, as the user sees it, before "/" is pressed.
      await expect(lignes(page)).toHaveCount(1);

      await page.keyboard.press('/');
      await expect(page.getByTestId('recherche-module1')).toBeFocused();
      // Typed into the search, "/" is a character, and searching clears the last report.
      await page.keyboard.type('awa/');
      await expect(page.getByTestId('recherche-module1')).toHaveValue('awa/');
      await expect(message(page)).toHaveCount(0);
      await page.getByTestId('recherche-module1').fill('');

      if (taille.nom === 'bureau') await page.getByTestId('action-ouvrir-module1').click();
      else await page.getByTestId('liste-module1').locator('tbody tr td').first().click();
      await expect(page.getByTestId('fiche-module1')).toBeVisible();
      await page.keyboard.press('Escape');
      await expect(page.getByTestId('fiche-module1')).toHaveCount(0);
      await expect(lignes(page)).toHaveCount(1);
    });
  }
});
