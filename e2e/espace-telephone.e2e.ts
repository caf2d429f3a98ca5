import { test, expect } from './fixtures';
import { chargerExemples, ouvrirModule, ouvrirSession } from './espace-outils';
import { DOSSIER_CAPTURES } from './constantes';

test.use({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });

// Short headers and the totals row of each module's phone list, with the fifteen examples loaded.
const ATTENDU: Record<string, { entetes: string[]; totaux: string[] | null }> = {
  // Who paid and how much: the member, the sum paid and what is left to pay.
  module1: { entetes: ['Membre', 'Versé', 'Reste'], totaux: ['Total (3)', '185 000 FCFA', '15 000 FCFA'] },
  module2: { entetes: ['Code groupe', 'Nom du group', 'Mise par part'], totaux: ['Total (3)', '', '175 000 FCFA'] },
  module3: { entetes: ['Bénéficiaire', 'Remis', 'Reste'], totaux: ['Total (3)', '1 100 000 FCFA', '500 000 FCFA'] },
  module4: { entetes: ['Réf.', 'Nom complet', 'Statut'], totaux: null },
  module5: { entetes: ['Réf.', 'Date', 'Montant'], totaux: ['Total (3)', '', '159 000 FCFA'] },
};

test.describe('espace de travail — téléphone 390 × 844', () => {
  test('trois colonnes et ligne de totaux pour chaque module', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    for (const [id, attendu] of Object.entries(ATTENDU)) {
      await ouvrirModule(page, id);
      // The totals row comes with the whole list: the first rows read ahead have none.
      await expect(page.locator('.kovali-compte-ligne'), id).toContainText(/élément/);
      const liste = page.getByTestId(`liste-${id}`);
      await expect(liste).toHaveClass(/kovali-table-mobile/);
      // Nothing may push the page sideways on a phone.
      expect(await page.evaluate(() => document.documentElement.scrollWidth), id).toBeLessThanOrEqual(390);
      const entetes = (await liste.locator('thead th').allInnerTexts()).map((t) => t.replace(/ [▲▼]$/, '').trim());
      expect(entetes.slice(0, 3), id).toEqual(attendu.entetes);
      // module4's name header is the label's first twelve characters, its trailing space included.
      if (id === 'module4') expect(await liste.locator('thead th button').nth(1).evaluate((b) => b.textContent)).toBe('Nom complet  ▲'); // sorted by name (ascending) by default
      if (attendu.totaux) {
        const totaux = await page.getByTestId(`ligne-totaux-${id}`).locator('td').allInnerTexts();
        expect(totaux.slice(0, 3), id).toEqual(attendu.totaux);
      } else await expect(page.getByTestId(`ligne-totaux-${id}`)).toHaveCount(0);
    }
  });

  test('liste, fiche, feuille d’actions, formulaire en paires ; captures', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module1');
    await expect(page.getByTestId('btn-outils-mobile')).toHaveText(/Outils ▾/);
    await expect(page.getByTestId('csv-export-module1')).toBeHidden();
    await page.getByTestId('btn-outils-mobile').click();
    await expect(page.getByTestId('csv-export-module1')).toBeVisible();
    await page.getByTestId('btn-outils-mobile').click();
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/espace-liste-telephone.png`, fullPage: true });

    // Row action sheet, named by the receipt number; deletion from it names the record too.
    await page.getByRole('button', { name: 'Actions pour MZB-COT-002' }).click();
    const feuille = page.getByTestId('menu-actions-ligne-module1');
    await expect(feuille).toHaveAttribute('aria-label', 'MZB-COT-002');
    await feuille.getByRole('button', { name: 'Supprimer' }).click();
    await expect(page.getByRole('alertdialog').locator('strong')).toHaveText('MZB-COT-002');
    await page.getByRole('alertdialog').getByRole('button', { name: 'Annuler' }).click();

    await page.getByRole('button', { name: 'Actions pour MZB-COT-001' }).click();
    await page.getByTestId('btn-fermer-actions-ligne').click();
    await expect(feuille).toBeHidden();

    // Tapping a cell opens the detail view.
    await page.getByTestId('liste-module1').getByText('MZB-COT-003').click();
    await expect(page.getByTestId('fiche-module1')).toContainText('Fiche Cotisation — MZB-COT-003');
    await expect(page.getByTestId('barre-contextuelle-module')).toContainText('Fiche · Cotisation');
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/espace-fiche-telephone.png`, fullPage: true });
    await page.getByTestId('btn-fermer-vue-module').click();

    await page.getByTestId('ajouter-module1').click();
    const demi = await page.locator('[data-mob-col="half"]').evaluateAll((els) => els.map((e) => e.querySelector('[data-testid^="champ-"]')?.getAttribute('data-testid')));
    expect(demi).toEqual(['champ-numero_tour', 'champ-quantite', 'champ-mode_paiement', 'champ-statut']);
    const largeur = async (cle: string) => (await page.getByTestId(`champ-${cle}`).boundingBox())!;
    const [tour, parts, recu] = [await largeur('numero_tour'), await largeur('quantite'), await largeur('numero_recu')];
    expect(Math.abs(tour.y - parts.y)).toBeLessThan(2); // side by side
    expect(tour.width).toBeLessThan(recu.width * 0.6);
    await expect(page.locator('.kovali-aide').first()).toBeHidden();
    // The save bar sticks to the bottom of the screen: a viewport capture shows it where the user sees it.
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/espace-formulaire-telephone.png` });

  });
});
