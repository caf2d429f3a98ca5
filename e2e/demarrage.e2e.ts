import { test, expect } from './fixtures';

test('la page se charge en français', async ({ page }) => {
  await expect(page.locator('html')).toHaveAttribute('lang', 'fr');
  await expect(page).toHaveTitle('KOVALI Moziba Pro');
});
