import { test, expect } from './fixtures';

test('la page se charge en français, thème clair, puis le tableau de bord', async ({ page }) => {
  const html = page.locator('html');
  await expect(html).toHaveAttribute('lang', 'fr');
  await expect(page).toHaveTitle('KOVALI Moziba Pro — Application hors ligne KOVALI');
  await expect(page.locator('meta[name="theme-color"]')).toHaveAttribute('content', '#1D3F91');
  await expect(page.getByTestId('accueil')).toBeVisible();
  await expect(html).toHaveAttribute('data-theme', 'clair');
  await expect(page.getByTestId('titre-app-header')).toHaveText('KOVALI Moziba Pro');
});
