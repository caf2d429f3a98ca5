import { test, expect } from './fixtures';
import { DOSSIER_CAPTURES, fichierDuMessage } from './constantes';
import { chargerExemples, ouvrirSession, remplirCotisation } from './espace-outils';

// The owner is signed in on this device (accounts seeded, session open).
test.beforeEach(async ({ page }) => ouvrirSession(page));

const TAILLES = [
  { nom: 'telephone', width: 390, height: 844 },
  { nom: 'bureau', width: 1366, height: 768 },
] as const;

for (const taille of TAILLES) {
  for (const theme of ['clair', 'sombre'] as const) {
    test(`captures des sauvegardes ${taille.nom} ${theme}`, async ({ page }) => {
      test.setTimeout(120_000);
      await page.setViewportSize({ width: taille.width, height: taille.height });
      await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
      await page.reload();
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await chargerExemples(page);
      const fichier = (ecran: string) => `${DOSSIER_CAPTURES}/sauvegarde-${ecran}-${taille.nom}-${theme}.png`;
      await expect(page.getByTestId('rappel-sauvegarde-accueil')).toBeVisible();
      await page.screenshot({ path: fichier('accueil') });

      if (taille.nom === 'bureau') await page.getByTestId('bouton-parametres').click();
      else {
        await page.getByTestId('bouton-menu-mobile').click();
        await page.getByTestId('drawer-parametres').click();
      }
      const carte = page.locator('#rubrique-affichage');
      await carte.scrollIntoViewIfNeeded();
      await expect(page.getByTestId('etat-persistance')).toBeVisible();
      await carte.screenshot({ path: fichier('carte') });

      await page.getByTestId('btn-exporter-sauvegarde').click();
      const dialogue = page.getByTestId('modal-sauvegarde');
      await dialogue.getByTestId('input-phrase-sauvegarde').fill('phrase de capture');
      await dialogue.getByTestId('input-phrase-sauvegarde-confirmation').fill('phrase de captur');
      await dialogue.getByTestId('afficher-phrase-sauvegarde').check();
      await dialogue.getByTestId('confirmer-sauvegarde').click();
      await expect(dialogue.getByTestId('erreur-sauvegarde')).not.toHaveText('');
      await page.screenshot({ path: fichier('dialogue-export') });
      await dialogue.getByTestId('input-phrase-sauvegarde-confirmation').fill('phrase de capture');
      await dialogue.getByTestId('confirmer-sauvegarde').click();
      await expect(page.getByTestId('message-parametres')).toContainText('Sauvegarde chiffrée AES-256-GCM créée.');
      const chemin = fichierDuMessage(await page.getByTestId('message-parametres').innerText())!;

      // A restore over newer data: the preview, its warning, then the second confirmation.
      if (taille.nom === 'bureau') await page.getByTestId('btn-accueil-contextuel').click();
      else await page.getByTestId('btn-retour-contextuel').click();
      await page.getByTestId('acces-module1').click();
      await page.getByTestId('module-module1').waitFor();
      await page.getByTestId('ajouter-module1').click();
      await remplirCotisation(page, { nom: 'Après la sauvegarde', tour: 'T1', prix: '1000', verse: '1000' });
      await expect(page.getByTestId('message-info-module')).toContainText('Enregistrement créé avec succès.');
      if (taille.nom === 'bureau') await page.getByTestId('bouton-parametres').click();
      else {
        await page.getByTestId('bouton-menu-mobile').click();
        await page.getByTestId('drawer-parametres').click();
      }
      await page.getByTestId('input-restaurer-sauvegarde').setInputFiles(chemin);
      await dialogue.getByTestId('input-phrase-sauvegarde').fill('phrase de capture');
      await page.screenshot({ path: fichier('dialogue-restauration') });
      await dialogue.getByTestId('confirmer-sauvegarde').click();
      await expect(dialogue.getByTestId('avertissement-restauration')).toBeVisible({ timeout: 30_000 });
      await page.screenshot({ path: fichier('apercu') });
      await dialogue.getByTestId('confirmer-restauration').click();
      await expect(dialogue.getByTestId('confirmer-remplacement')).toBeVisible();
      await page.screenshot({ path: fichier('confirmation') });
    });
  }
}
