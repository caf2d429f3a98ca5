import { test, expect } from './fixtures';
import { ouvrirSession } from './espace-outils';
import AxeBuilder from '@axe-core/playwright';

test.use({ viewport: { width: 1366, height: 768 } });

// The owner is signed in on this device (accounts seeded, session open).
test.beforeEach(async ({ page }) => ouvrirSession(page));

test('les exemples chargés depuis l’accueil donnent 15 fiches et 3 par module', async ({ page }) => {
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('0');
  await page.getByTestId('charger-exemples-accueil').click();
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
  for (const id of ['module1', 'module2', 'module3', 'module4', 'module5']) {
    await expect(page.getByTestId(`badge-${id}`)).toHaveText('3');
  }
  await expect(page.getByTestId('charger-exemples-accueil')).toHaveCount(0);

  // The settings buttons: a second generation creates nothing, clearing keeps the count honest.
  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('btn-generer-exemples').click();
  await expect(page.getByTestId('message-parametres')).toHaveText('0 exemples créés.');
  await page.getByTestId('btn-effacer-exemples').click();
  await expect(page.getByTestId('message-parametres')).toHaveText('15 exemples supprimés (vos fiches réelles sont préservées).');
  await page.getByTestId('btn-generer-exemples').click();
  await expect(page.getByTestId('message-parametres')).toHaveText('15 exemples créés.');
  await page.getByTestId('btn-accueil-contextuel').click();
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
});

test('le pays choisi change la devise des montants et les mentions, l’identité est journalisée', async ({ page }) => {
  await page.getByTestId('charger-exemples-accueil').click();
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
  await page.getByTestId('bouton-parametres').click();
  const mentions = page.getByTestId('param-mentions');
  await mentions.fill('Texte tapé à la main');
  await page.getByTestId('param-pays').selectOption({ label: 'Sénégal (+221 — FCFA)' });
  await expect(mentions).toHaveValue('Sénégal\nDevise : FCFA (XOF)');

  await page.getByTestId('param-pays').selectOption({ label: 'République démocratique du Congo (+243 — CDF)' });
  await page.getByTestId('param-nom-org').fill('Tontine des Mamans de Matete');
  await page.getByTestId('btn-sauver-structure').click();
  await expect(page.getByTestId('message-parametres')).toHaveText('Identité et préférences documentaires enregistrées.');

  // Every amount now reads in Congolese francs.
  await page.getByTestId('nav-module1').click();
  await expect(page.getByText(/\d CDF$/).first()).toBeVisible();
  await expect(page.getByText(/\d FCFA$/)).toHaveCount(0);

  // The saved profile survives a reload and the change is journaled.
  await page.reload();
  await expect(page.getByTestId('accueil')).toContainText('Tableau de bord — Tontine des Mamans de Matete');
  await expect(page.getByTestId('accueil')).toContainText('République démocratique du Congo · CDF');
  await page.getByTestId('nav-journal').click();
  const ligne = page.getByTestId('ecran-journal').locator('tbody tr').first();
  await expect(ligne).toContainText('Paramètres enregistrés');
  await expect(ligne).toContainText('tresoriere');
  await expect(ligne).toContainText("Profil de l'organisation");
});

test('un nom modifié sans enregistrer est perdu au rechargement', async ({ page }) => {
  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('param-nom-org').fill('Nom non enregistré');
  await page.getByTestId('btn-accueil-contextuel').click();
  await expect(page.getByTestId('accueil')).toContainText('Tableau de bord — Nom non enregistré');
  await page.reload();
  await expect(page.getByTestId('accueil')).toContainText('Tableau de bord — Mon Entreprise');
});

test('visuels : une image acceptée est activée, un autre fichier est refusé ; retour au manuscrit', async ({ page }) => {
  await page.getByTestId('bouton-parametres').click();
  const png = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
    'base64',
  );
  await page.getByTestId('param-importer-logo').setInputFiles({ name: 'logo.png', mimeType: 'image/png', buffer: png });
  await expect(page.getByTestId('message-parametres')).toHaveText('Visuel importé et activé pour vos documents A4.');
  await expect(page.getByTestId('param-activer-logo')).toBeChecked();

  await page.getByTestId('param-importer-cachet').setInputFiles({ name: 'cachet.png', mimeType: 'image/png', buffer: Buffer.from('pas une image') });
  await expect(page.getByTestId('message-parametres')).toHaveText('Impossible de charger ce fichier image.');
  await expect(page.getByTestId('param-activer-cachet')).not.toBeChecked();

  await page.getByTestId('param-importer-signature').setInputFiles({ name: 's.png', mimeType: 'image/png', buffer: png });
  await page.getByTestId('param-retour-manuscrit').click();
  await expect(page.getByTestId('message-parametres')).toHaveText(
    'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.',
  );
  await expect(page.getByTestId('param-activer-signature')).not.toBeChecked();
  await expect(page.getByTestId('param-activer-logo')).toBeChecked();
  await page.reload();
  await page.getByTestId('bouton-parametres').click();
  await expect(page.getByTestId('param-activer-logo')).toBeChecked();
  await expect(page.getByAltText('Aperçu : afficher mon logo sur les pdf')).toBeVisible();
});

test('les réglages d’affichage s’appliquent au formulaire de saisie et au champ de date, se mémorisent et se rétablissent', async ({ page }) => {
  // Heights and label gaps as drawn in the record form: a text input, a list, the date input and its button.
  const mesurer = async () => {
    await page.getByTestId('nav-module1').click();
    await page.getByTestId('ajouter-module1').click();
    const mesures = await page.evaluate(() => {
      const boite = (el: Element | null) => el!.getBoundingClientRect();
      const champ = (cle: string) => document.querySelector(`[data-testid="champ-${cle}"]`)!;
      const ecart = (cle: string) => {
        const bloc = champ(cle).closest('.kovali-form-champ')!;
        return Math.round(boite(champ(cle)).top - boite(bloc.querySelector('label')).bottom);
      };
      return {
        texte: Math.round(boite(champ('nom_membre')).height),
        liste: Math.round(boite(champ('nom_groupe')).height),
        date: Math.round(boite(champ('date_seance')).height),
        calendrier: Math.round(boite(document.querySelector('[data-testid="calendrier-date_seance"]')).height),
        ecartTexte: ecart('nom_membre'),
        ecartDate: ecart('date_seance'),
      };
    });
    await page.getByTestId('btn-fermer-vue-module').click();
    return mesures;
  };
  const attendu = (h: number, e: number) => ({ texte: h, liste: h, date: h, calendrier: h, ecartTexte: e, ecartDate: e });

  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('slider-hauteur-champs').fill('52');
  await page.getByTestId('slider-espacement-libelle').fill('14');
  await expect(page.getByText('Hauteur (52 px)')).toBeVisible();
  await expect(page.getByText('Écart libellé (14 px)')).toBeVisible();
  expect(await mesurer()).toEqual(attendu(52, 14));
  await page.reload();
  expect(await mesurer()).toEqual(attendu(52, 14));
  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('btn-reset-reglages-form').click();
  await expect(page.getByText('Hauteur (44 px)')).toBeVisible();
  expect(await mesurer()).toEqual(attendu(44, 8));
});

test('accessibilité : accueil et paramètres sans violation grave', async ({ page }) => {
  // Four full analyses on a shared machine.
  test.setTimeout(240_000);
  for (const theme of ['clair', 'sombre']) {
    await expect(page.getByTestId('accueil')).toBeVisible();
    let analyse = await new AxeBuilder({ page }).analyze();
    expect(analyse.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => `${theme} accueil: ${v.id} ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
    await page.getByTestId('bouton-parametres').click();
    await expect(page.getByTestId('ecran-parametres')).toBeVisible();
    analyse = await new AxeBuilder({ page }).analyze();
    expect(analyse.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => `${theme} paramètres: ${v.id} ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
    await page.getByTestId('btn-accueil-contextuel').click();
    await page.getByTestId('bouton-theme').click();
  }
});
