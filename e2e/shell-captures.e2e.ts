import { test, expect } from './fixtures';
import { ouvrirSession, verifierBarreLaterale } from './espace-outils';
import { DOSSIER_CAPTURES } from './constantes';

// The owner is signed in on this device (accounts seeded, session open).
test.beforeEach(async ({ page }) => ouvrirSession(page));

const TAILLES = [
  { nom: 'telephone', width: 390, height: 844 },
  { nom: 'tablette', width: 800, height: 1000 },
  { nom: 'bureau', width: 1366, height: 768 },
] as const;

for (const taille of TAILLES) {
  for (const theme of ['clair', 'sombre'] as const) {
    test(`captures ${taille.nom} ${theme}`, async ({ page }) => {
      // Five screens and full-page pictures on a shared machine.
      test.setTimeout(120_000);
      await page.setViewportSize({ width: taille.width, height: taille.height });
      await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
      await page.reload();
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await page.getByTestId('charger-exemples-accueil').click();
      await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
      const fichier = (ecran: string) => `${DOSSIER_CAPTURES}/shell-${ecran}-${taille.nom}-${theme}.png`;
      await page.screenshot({ path: fichier('accueil') });

      if (taille.nom === 'bureau') {
        await page.getByTestId('bouton-parametres').click();
      } else {
        await page.getByTestId('bouton-menu-mobile').click();
        await expect(page.getByTestId('drawer-modules')).toBeVisible();
        await page.screenshot({ path: fichier('tiroir-modules') });
        await page.getByTestId('drawer-parametres').click();
      }
      await expect(page.getByTestId('ecran-parametres')).toBeVisible();
      if (taille.nom !== 'telephone') await verifierBarreLaterale(page, 'parametres');
      await page.screenshot({ path: fichier('parametres'), fullPage: true });

      if (taille.nom === 'telephone') {
        await page.getByTestId('btn-retour-contextuel').click();
        await page.getByTestId('btn-nav-plus').click();
        await expect(page.getByTestId('drawer-plus')).toBeVisible();
        await page.screenshot({ path: fichier('tiroir-plus') });
        await page.getByTestId('plus-journal').click();
      } else if (taille.nom === 'tablette') {
        await page.getByTestId('nav-journal').click();
      } else {
        await page.getByTestId('nav-journal').click();
      }
      await page.getByTestId('btn-verifier-journal').click();
      await expect(page.getByTestId('resultat-journal')).toBeVisible();
      await page.screenshot({ path: fichier('journal') });

      if (taille.nom === 'telephone') {
        await page.getByTestId('bouton-menu-mobile').click();
      }
      await page.getByTestId('nav-apropos').click();
      await expect(page.getByTestId('ecran-apropos')).toBeVisible();
      if (taille.nom !== 'telephone') await verifierBarreLaterale(page, 'apropos');
      await page.screenshot({ path: fichier('apropos'), fullPage: true });

      await page.getByTestId('btn-retour-contextuel').click();
      await page.getByTestId('btn-retour-contextuel').click();
      await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
      await expect(page.getByTestId('accueil')).toBeVisible();
    });
  }
}
