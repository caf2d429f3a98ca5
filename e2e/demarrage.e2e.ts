import { test, expect } from './fixtures';

test('la page se charge en français, thème clair, couleur et titre de l’application', async ({ page }) => {
  const html = page.locator('html');
  await expect(html).toHaveAttribute('lang', 'fr');
  await expect(page).toHaveTitle('KOVALI Moziba Pro — Application hors ligne KOVALI');
  await expect(page.locator('meta[name="theme-color"]')).toHaveAttribute('content', '#1D3F91');
  await expect(page.locator('meta[name="description"]')).toHaveAttribute('content', /^Pilotez hors ligne votre tontine rotative/);
  await expect(html).toHaveAttribute('data-theme', 'clair');
  // A fresh device starts on the owner creation, under the application's header.
  await expect(page.getByTestId('ecran-premier-demarrage')).toBeVisible();
  await expect(page.getByTestId('titre-app-header')).toHaveText('KOVALI Moziba Pro');
});

test('hors hôte et sans invitation, le démarrage ne demande jamais "/api/wifi/info"', async ({ page }) => {
  const demandes: string[] = [];
  page.on('request', (r) => demandes.push(new URL(r.url()).pathname));
  await page.reload();
  await expect(page.getByTestId('ecran-premier-demarrage')).toBeVisible();
  expect(demandes.filter((d) => d.startsWith('/api/wifi'))).toEqual([]);
});
