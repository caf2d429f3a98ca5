import { test as base, expect } from '@playwright/test';
import { JETON_E2E } from './constantes';

// Each test gets a fresh browser context (its own IndexedDB and storage); the first load
// carries the token so that the host sets its cookie.
export const test = base.extend({
  page: async ({ page }, use) => {
    await page.goto(`/?jeton=${JETON_E2E}`);
    await use(page);
  },
});

export { expect };
