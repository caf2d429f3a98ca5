// Whether an element is seen: inside the window and under no bar that stays on screen.
import type { Locator } from '@playwright/test';
import { expect } from './fixtures';

export async function attendreEnVue(element: Locator) {
  await expect(element).toBeVisible();
  await expect
    .poll(() =>
      element.evaluate((e) => {
        const r = e.getBoundingClientRect();
        let haut = 0;
        let bas = window.innerHeight;
        for (const barre of document.querySelectorAll('.kovali-entete, .kovali-barre-contextuelle, .kovali-rubriques, .kovali-barre-bas')) {
          const b = barre.getBoundingClientRect();
          const style = getComputedStyle(barre);
          if (b.height === 0 || (style.position !== 'fixed' && style.position !== 'sticky')) continue;
          if (b.top < window.innerHeight / 2) haut = Math.max(haut, b.bottom);
          else bas = Math.min(bas, b.top);
        }
        return r.top >= haut - 1 && r.bottom <= bas + 1 ? 'en vue' : `hors de vue : ${Math.round(r.top)}–${Math.round(r.bottom)} hors de ${Math.round(haut)}–${Math.round(bas)}`;
      }),
    )
    .toBe('en vue');
}
