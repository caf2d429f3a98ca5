import { test, expect } from './fixtures';
import { ouvrirSession } from './espace-outils';
import type { Page } from '@playwright/test';

// Desktop: the side bar carries every entry, so navigation reads as a person would click.
test.use({ viewport: { width: 1366, height: 768 } });

// The owner is signed in on this device (accounts seeded, session open).
test.beforeEach(async ({ page }) => ouvrirSession(page));

async function retour(page: Page) {
  await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
}

const historique = (page: Page) => page.locator('.kovali-cadre');

test.describe('navigation et retour', () => {
  test('module1 → module2 → paramètres, puis quatre retours', async ({ page }) => {
    await page.getByTestId('nav-module1').click();
    await page.getByTestId('nav-module2').click();
    await page.getByTestId('bouton-parametres').click();
    await expect(page.getByTestId('ecran-parametres')).toBeVisible();
    await expect(page.getByTestId('barre-contextuelle-ecran')).toContainText('Paramètres');

    await page.getByTestId('btn-retour-contextuel').click();
    await expect(page.getByTestId('nav-module2')).toHaveAttribute('aria-current', 'page');
    await retour(page);
    await expect(page.getByTestId('nav-module1')).toHaveAttribute('aria-current', 'page');
    await retour(page);
    await expect(page.getByTestId('accueil')).toBeVisible();
    await retour(page);
    await expect(page.getByTestId('accueil')).toBeVisible();
    await expect(historique(page)).toHaveAttribute('data-historique', '0');
  });

  test('le même module deux fois ajoute une seule entrée ; 41 navigations en gardent 40', async ({ page }) => {
    // Eighty clicks and back actions.
    test.setTimeout(120_000);
    await page.getByTestId('nav-module1').click();
    await page.getByTestId('nav-module1').click();
    await expect(historique(page)).toHaveAttribute('data-historique', '1');
    await retour(page);
    await expect(page.getByTestId('accueil')).toBeVisible();

    const modules = ['module1', 'module2', 'module3', 'module4', 'module5'];
    for (let i = 0; i < 41; i++) await page.getByTestId(`nav-${modules[i % 5]}`).click();
    await expect(historique(page)).toHaveAttribute('data-historique', '40');
    // The oldest kept entry is the second navigation's origin (module1), not home.
    // Each back action is awaited before the next, as a person's taps would be.
    for (let i = 39; i >= 0; i--) {
      await retour(page);
      await expect(historique(page)).toHaveAttribute('data-historique', String(i));
    }
    await expect(page.getByTestId('nav-module1')).toHaveAttribute('aria-current', 'page');
    await retour(page);
    await expect(page.getByTestId('accueil')).toBeVisible();
  });

  test('"Accueil" de la barre contextuelle vide l’historique ; un module refusé est ignoré', async ({ page }) => {
    await page.getByTestId('nav-module3').click();
    await page.getByTestId('nav-apropos').click();
    await expect(page.getByTestId('ecran-apropos')).toContainText('Version publique 1.0.1');
    await page.getByTestId('btn-accueil-contextuel').click();
    await expect(page.getByTestId('accueil')).toBeVisible();
    await expect(historique(page)).toHaveAttribute('data-historique', '0');
  });

  test('un seul nom par écran ; toute la barre latérale tient sans défilement à 1366×768', async ({ page }) => {
    const barre = page.locator('.kovali-liens-lateraux');
    await expect(page.getByTestId('nav-module4')).toHaveText('Membres & Garants');
    expect(await barre.evaluate((b) => b.scrollHeight - b.clientHeight)).toBeLessThanOrEqual(0);
    for (const [testid, nom] of [
      ['nav-equipe', 'Équipe & Wi-Fi'],
      ['nav-membres', 'Comptes des membres'],
      ['nav-journal', "Journal d'audit"],
      ['nav-formation', 'Formation'],
      ['nav-aide', 'Aide'],
    ] as const) {
      await expect(page.getByTestId(testid)).toHaveText(nom);
      await page.getByTestId(testid).click();
      await expect(page.getByTestId('barre-contextuelle-ecran').locator('h2')).toHaveText(nom);
    }
  });

  test('aucun texte provisoire à l’écran : ni portail fictif, ni code interne', async ({ page }) => {
    await page.getByTestId('nav-apropos').click();
    await expect(page.getByTestId('ecran-apropos')).toContainText('Version publique 1.0.1');
    await expect(page.getByTestId('ecran-apropos')).not.toContainText(/Portail officiel|\.example/);
    await page.getByTestId('bouton-parametres').click();
    await expect(page.locator('#titre-visuels')).toHaveText('Logo, signature et cachet client sur vos documents A4');
  });

  test('le retour ferme d’abord le calendrier ouvert, sans naviguer', async ({ page }) => {
    await page.getByTestId('nav-module1').click();
    const recu = page.evaluate(
      () =>
        new Promise<boolean>((fin) => {
          const cal = document.createElement('div');
          cal.className = 'kovali-cal-popover';
          document.body.append(cal);
          window.addEventListener('kovali-back-cal', () => {
            cal.remove();
            fin(true);
          }, { once: true });
          window.dispatchEvent(new Event('kovali-back'));
        }),
    );
    expect(await recu).toBe(true);
    await expect(page.getByTestId('nav-module1')).toHaveAttribute('aria-current', 'page');
  });

  test('un espace qui annule "kovali-back-module" garde l’écran', async ({ page }) => {
    await page.getByTestId('nav-module2').click();
    await page.evaluate(() => window.addEventListener('kovali-back-module', (e) => e.preventDefault(), { once: true }));
    await retour(page);
    await expect(page.getByTestId('nav-module2')).toHaveAttribute('aria-current', 'page');
    await retour(page);
    await expect(page.getByTestId('accueil')).toBeVisible();
  });
});

test.describe('téléphone', () => {
  test.use({ viewport: { width: 390, height: 844 }, hasTouch: true });

  test('le retour avec le tiroir ouvert le ferme sans naviguer ; barre du bas et "Plus"', async ({ page }) => {
    await page.getByTestId('nav-bas-module2').click();
    await page.getByTestId('bouton-menu-mobile').click();
    await expect(page.getByTestId('drawer-modules')).toBeVisible();
    await retour(page);
    await expect(page.getByTestId('drawer-modules')).toHaveCount(0);
    await expect(page.getByTestId('nav-bas-module2')).toHaveAttribute('aria-current', 'page');

    await page.getByTestId('btn-nav-plus').click();
    await expect(page.getByTestId('drawer-plus')).toBeVisible();
    // Opening the modules drawer closes "Plus": at most one drawer at a time.
    await page.getByTestId('bouton-menu-mobile').click();
    await expect(page.getByTestId('drawer-plus')).toHaveCount(0);
    await page.getByTestId('drawer-parametres').click();
    await expect(page.getByTestId('ecran-parametres')).toBeVisible();
    await expect(page.getByTestId('barre-navigation-bas')).toHaveCount(0);
    await page.getByTestId('btn-retour-contextuel').click();
    await expect(page.getByTestId('barre-navigation-bas')).toBeVisible();
  });

  test('garde du formulaire modifié : rester, retour qui annule, puis quitter sans enregistrer', async ({ page }) => {
    await page.getByTestId('nav-bas-module1').click();
    await page.getByTestId('ajouter-module1').click();
    await page.getByTestId('champ-nom_membre').fill('Maman Brouillon');
    await page.getByTestId('bouton-menu-mobile').click();
    await page.getByTestId('nav-module2').click();
    const garde = page.getByTestId('modal-protection-nav');
    await expect(garde).toContainText('Modifications non enregistrées');
    await expect(page.getByTestId('drawer-modules')).toHaveCount(0);
    await garde.getByRole('button', { name: 'Continuer la saisie' }).click();
    await expect(garde).toHaveCount(0);
    await expect(page.getByTestId('champ-nom_membre')).toHaveValue('Maman Brouillon');

    // The back action while the question is open only drops the pending navigation.
    await page.getByTestId('bouton-menu-mobile').click();
    await page.getByTestId('nav-module2').click();
    await expect(garde).toBeVisible();
    await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
    await expect(garde).toHaveCount(0);
    await expect(page.getByTestId('champ-nom_membre')).toHaveValue('Maman Brouillon');

    await page.getByTestId('bouton-menu-mobile').click();
    await page.getByTestId('nav-module2').click();
    await garde.getByRole('button', { name: 'Quitter sans enregistrer' }).click();
    await expect(page.getByTestId('module-module2')).toBeVisible();
  });

  test('le mode formation s’annonce par sa bannière et se quitte par elle', async ({ page }) => {
    await page.getByTestId('nav-bas-module3').click();
    await page.getByTestId('ajouter-module3').click();
    await page.getByRole('button', { name: "S'entraîner sur ce formulaire" }).click();
    const banniere = page.getByText('Mode formation — Données fictives isolées');
    await expect(banniere).toBeVisible();
    await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
    await expect(banniere).toHaveCount(0);
  });

  test('le clavier ouvert masque la barre du bas', async ({ page }) => {
    await page.getByTestId('btn-nav-plus').click();
    await page.getByTestId('plus-parametres').click();
    await page.getByTestId('btn-retour-contextuel').click();
    await page.getByTestId('nav-bas-module1').click();
    await expect(page.getByTestId('barre-navigation-bas')).toBeVisible();
    await page.evaluate(() => {
      const saisie = document.createElement('input');
      saisie.id = 'essai-clavier';
      document.body.append(saisie);
      saisie.focus();
    });
    await expect(page.locator('html')).toHaveClass(/kovali-kb-open/);
    await expect(page.getByTestId('barre-navigation-bas')).toBeHidden();
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await expect(page.getByTestId('barre-navigation-bas')).toBeVisible();
  });
});

test.describe('thème', () => {
  test('le thème choisi survit au rechargement', async ({ page }) => {
    await page.getByTestId('bouton-theme').click();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');
    // Under the device key and under the signed-in account's key.
    const stockes = await page.evaluate(() =>
      Object.keys(localStorage)
        .filter((cle) => cle.startsWith('kovali-theme'))
        .map((cle) => localStorage.getItem(cle)),
    );
    expect(stockes).toEqual(['sombre', 'sombre']);
    await page.reload();
    await expect(page.getByTestId('accueil')).toBeVisible();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'sombre');
    const fond = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(fond).toBe('rgb(20, 20, 23)');
  });

  test('des préférences illisibles retombent sur leurs valeurs par défaut sans erreur', async ({ page }) => {
    const erreurs: string[] = [];
    page.on('pageerror', (e) => erreurs.push(e.message));
    await page.evaluate(() => {
      const compte = sessionStorage.getItem('kovali-session-uid');
      localStorage.setItem('kovali-theme', '{"pas":"un thème"');
      localStorage.setItem(`kovali-theme-${compte}`, 'violet');
      localStorage.setItem('kovali-form-affichage', '{cassé');
      localStorage.setItem(`kovali-form-affichage-${compte}`, '{"hauteurChampPx":70,"espacementLibellePx":0}');
    });
    await page.reload();
    await expect(page.getByTestId('accueil')).toBeVisible();
    await expect(page.locator('html')).toHaveAttribute('data-theme', 'clair');
    const variables = await page.evaluate(() => {
      const style = getComputedStyle(document.documentElement);
      return [style.getPropertyValue('--kovali-field-height'), style.getPropertyValue('--kovali-label-gap')];
    });
    expect(variables).toEqual(['56px', '8px']);
    expect(erreurs).toEqual([]);
  });
});
