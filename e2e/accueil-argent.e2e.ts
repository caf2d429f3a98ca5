// The home screen's money and the late payouts, on records a treasurer would have; captures at both
// sizes in both themes.
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { ecrireLignes } from './comptes-outils';
import { DOSSIER_CAPTURES } from './constantes';
import { fiche, ouvrirModule, ouvrirSession } from './espace-outils';

const jour = (decalage: number): string => {
  const d = new Date();
  d.setDate(d.getDate() + decalage);
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
};
// Today is in this week whatever the weekday; a fortnight ago never is.
const AUJOURDHUI = jour(0);
const IL_Y_A_15_JOURS = jour(-15);

const cotisation = (n: number, nom_membre: string, date_seance: string, du: number, verse: number, plus: object = {}) =>
  fiche(n, { numero_recu: `REC-${n}`, date_seance, nom_membre, quantite: 1, prix_unitaire: du, montant_total: du, montant_verse: verse, reste_a_payer: du - verse, ...plus });
const levee = (n: number, code_tour: string, date_levee: string, statut: string, beneficiaire: string) =>
  fiche(n, { code_tour, date_levee, beneficiaire, nom_groupe: 'Tontine Femmes Marché Total', quantite: 12, prix_unitaire: 25000, montant_total: 300000, montant_verse: 0, reste_a_payer: 300000, mode_remise: 'MTN Mobile Money', statut });

async function semer(page: Page) {
  await ecrireLignes(page, 'cotisations_tontine', [
    cotisation(1, 'Awa Mbemba', AUJOURDHUI, 50000, 40000),
    cotisation(2, 'Pauline Nganga', AUJOURDHUI, 25000, 25000),
    cotisation(3, 'Awa Mbemba', IL_Y_A_15_JOURS, 50000, 20000),
    // Practice records are nobody's money.
    cotisation(4, 'Essai', AUJOURDHUI, 99000, 0, { est_formation: true }),
  ]);
  await ecrireLignes(page, 'levees_rotatives', [
    levee(11, 'LEV-007', IL_Y_A_15_JOURS, 'Planifiée (à venir)', 'Mme Edwige Loemba'),
    levee(12, 'LEV-006', jour(-30), 'Remise & Décharge signée', 'Maman Hortense Bazolo'),
    levee(13, 'LEV-009', jour(14), 'Planifiée (à venir)', 'M. Gildas Okemba'),
    levee(14, 'LEV-008', jour(7), 'En cours de collecte', 'Mme Viviane Tchicaya'),
  ]);
  await page.reload();
  await page.getByTestId('accueil').waitFor();
}

test('le tableau de bord montre l’argent de la semaine, les arriérés et la levée en retard ; module3 la signale, la remise la retire', async ({ page }) => {
  await page.setViewportSize({ width: 1366, height: 768 });
  await ouvrirSession(page);
  await semer(page);
  const argent = page.getByTestId('argent-accueil');
  await expect(argent.getByTestId('kpi-du-semaine')).toHaveText('75 000 FCFA');
  await expect(argent.getByTestId('kpi-recu-semaine')).toHaveText('65 000 FCFA');
  await expect(argent.getByTestId('kpi-arrieres')).toHaveText('40 000 FCFA');
  await expect(argent).toContainText('1 membre(s) concerné(s)');
  await expect(argent.getByTestId('kpi-levees-retard')).toHaveText('1');
  await expect(argent.getByTestId('levees-en-retard')).toContainText(`LEV-007 · ${IL_Y_A_15_JOURS} · Mme Edwige Loemba — reste 300 000 FCFA à remettre`);
  await expect(argent.getByTestId('prochaines-levees').locator('li')).toHaveText([
    `LEV-008 · ${jour(7)} · Mme Viviane Tchicaya — reste 300 000 FCFA à remettre`,
    `LEV-009 · ${jour(14)} · M. Gildas Okemba — reste 300 000 FCFA à remettre`,
  ]);
  // The record counts are still there, under the money.
  await expect(page.getByTestId('kpi-total-fiches')).toBeVisible();

  await argent.getByTestId('ouvrir-levees-accueil').click();
  await page.getByTestId('module-module3').waitFor();
  const liste = page.getByTestId('liste-module3');
  await expect(liste.getByTestId('alerte-ligne')).toHaveCount(1);
  await expect(liste.locator('tr', { hasText: 'LEV-007' }).getByTestId('alerte-ligne')).toHaveText('Levée en retard');

  // Handed over: no longer late, here or at home.
  await liste.locator('tr', { hasText: 'LEV-007' }).getByTestId('modifier-ligne-module3').click();
  await page.getByTestId('champ-statut').selectOption('Remise & Décharge signée');
  await page.getByTestId('champ-montant_verse').fill('300000');
  await page.getByTestId('bouton-enregistrer').click();
  await expect(page.getByTestId('message-info-module')).toContainText('Modifications enregistrées.');
  await expect(liste.getByTestId('alerte-ligne')).toHaveCount(0);
  await page.getByTestId('nav-accueil').click();
  await expect(page.getByTestId('kpi-levees-retard')).toHaveText('0');
  await expect(page.getByTestId('levees-en-retard')).toHaveCount(0);
});

for (const taille of [
  { nom: 'bureau', width: 1366, height: 768 },
  { nom: 'telephone', width: 390, height: 844 },
]) {
  for (const theme of ['clair', 'sombre'] as const) {
    test(`captures accueil et levées ${taille.nom} ${theme}`, async ({ page }) => {
      await page.setViewportSize({ width: taille.width, height: taille.height });
      await ouvrirSession(page);
      await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
      await semer(page);
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await expect(page.getByTestId('kpi-levees-retard')).toHaveText('1');
      await page.screenshot({ path: `${DOSSIER_CAPTURES}/accueil-argent-${taille.nom}-${theme}.png`, fullPage: true });
      await ouvrirModule(page, 'module3');
      await expect(page.getByTestId('liste-module3').getByTestId('alerte-ligne')).toHaveCount(1);
      await page.screenshot({ path: `${DOSSIER_CAPTURES}/levees-retard-${taille.nom}-${theme}.png` });
    });
  }
}
