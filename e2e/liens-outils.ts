// Helper of the end-to-end tests that press a button opening an external link (WhatsApp).
import type { Page } from '@playwright/test';

/**
 * Catches the links this page opens rather than opening them, whichever way they leave: the host's
 * bridge (browser mode) or a new browsing context. The list returned fills as they are caught.
 */
export async function capterLiens(page: Page): Promise<string[]> {
  const liens: string[] = [];
  await page.route('**/__hote/invoke', async (route) => {
    const corps = route.request().postDataJSON() as { commande: string; arguments: { url?: string } };
    if (corps.commande !== 'ouvrir_url_externe') return route.continue();
    liens.push(String(corps.arguments.url));
    return route.fulfill({ json: { ok: true, resultat: null } });
  });
  await page.evaluate(() => {
    window.open = (u?: string | URL) => {
      void fetch('/__lien-ouvert', { method: 'POST', body: String(u) }).catch(() => {});
      // A stand-in for the context a browser would have opened: the page is told it opened.
      return {} as Window;
    };
  });
  await page.route('**/__lien-ouvert', async (route) => {
    liens.push(route.request().postData() ?? '');
    return route.fulfill({ status: 204 });
  });
  return liens;
}
