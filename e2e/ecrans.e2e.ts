// The owner's main screens in both themes, on a desktop and on a phone: axe finds no serious or
// critical violation, every screen is captured under build/captures to be looked at, and selected
// rows keep readable text.
import type { Page } from '@playwright/test';
import AxeBuilder from '@axe-core/playwright';
import { test, expect } from './fixtures';
import { DOSSIER_CAPTURES } from './constantes';
import { chargerExemples, ouvrirModule, ouvrirSession, verifierBarreLaterale } from './espace-outils';

const TAILLES = [
  { nom: 'bureau', telephone: false, options: { viewport: { width: 1366, height: 768 } } },
  { nom: 'telephone', telephone: true, options: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true } },
] as const;
const THEMES = ['clair', 'sombre'] as const;

/** Opens a screen of the tools (settings, team, journal) from wherever the user is. */
async function ouvrirOutil(page: Page, telephone: boolean, ecran: 'parametres' | 'equipe' | 'journal') {
  if (!telephone) await page.getByTestId(ecran === 'parametres' ? 'bouton-parametres' : `nav-${ecran}`).click();
  else {
    await page.getByTestId('bouton-menu-mobile').click();
    await page.getByTestId(ecran === 'parametres' ? 'drawer-parametres' : `nav-${ecran}`).click();
  }
  await expect(page.getByTestId(`ecran-${ecran}`)).toBeVisible();
}

/** On a phone no table of this screen scrolls sideways: each reads as it stands. */
async function sansDefilementLateral(page: Page, telephone: boolean) {
  if (!telephone) return;
  const larges = await page.locator('.kovali-defilement-tableau').evaluateAll((cadres) =>
    cadres.filter((c) => c.scrollWidth > c.clientWidth + 1).map((c) => c.getAttribute('aria-label')),
  );
  expect(larges).toEqual([]);
}

interface Ecran {
  nom: string;
  /** The document preview is a picture of paper: captured, not analysed. */
  axe: boolean;
  /** Screens with a bar stuck to the bottom are captured as the user sees them. */
  pleinePage: boolean;
  ouvrir(page: Page, telephone: boolean): Promise<void>;
}

// In this order: each screen opens from the one before, the preview last since it covers the page.
const ECRANS: readonly Ecran[] = [
  { nom: 'accueil', axe: true, pleinePage: true, ouvrir: (page) => expect(page.getByTestId('kpi-total-fiches')).toHaveText('15') },
  { nom: 'parametres', axe: true, pleinePage: true, ouvrir: (page, tel) => ouvrirOutil(page, tel, 'parametres') },
  {
    nom: 'equipe', axe: true, pleinePage: true,
    ouvrir: async (page, tel) => {
      await ouvrirOutil(page, tel, 'equipe');
      await expect(page.getByTestId('table-comptes').locator('tbody tr').first()).toBeVisible();
      await sansDefilementLateral(page, tel);
      // Without a message, the first card starts at the screen's padding: no empty line above it.
      const ecart = await page.getByTestId('ecran-equipe').evaluate((ecran) => {
        const suivant = ecran.querySelector('[data-testid="message-equipe"]')!.nextElementSibling!;
        return suivant.getBoundingClientRect().top - ecran.getBoundingClientRect().top - parseFloat(getComputedStyle(ecran).paddingTop);
      });
      expect(ecart).toBe(0);
    },
  },
  {
    nom: 'journal', axe: true, pleinePage: true,
    ouvrir: async (page, tel) => {
      await ouvrirOutil(page, tel, 'journal');
      await expect(page.getByTestId('ecran-journal').locator('tbody tr')).toHaveCount(1);
      await sansDefilementLateral(page, tel);
    },
  },
  {
    nom: 'liste', axe: true, pleinePage: true,
    ouvrir: async (page, tel) => {
      await ouvrirModule(page, 'module1');
      await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(3);
      // Selected rows are analysed too (the phone list has no selection).
      if (!tel) for (const n of [0, 2]) await page.getByTestId('liste-module1').locator('tbody tr').nth(n).getByRole('checkbox').check();
    },
  },
  {
    nom: 'formulaire', axe: true, pleinePage: false,
    ouvrir: async (page) => {
      await page.getByTestId('ajouter-module1').click();
      await expect(page.getByTestId('champ-nom_membre')).toBeVisible();
    },
  },
  {
    nom: 'fiche', axe: true, pleinePage: true,
    ouvrir: async (page, tel) => {
      await page.getByTestId('btn-fermer-vue-module').click();
      if (tel) await page.getByTestId('liste-module1').getByText('MZB-COT-001').click();
      else await page.getByTestId('action-ouvrir-module1').first().click();
      await expect(page.getByTestId('fiche-module1')).toBeVisible();
    },
  },
  {
    nom: 'apercu', axe: false, pleinePage: false,
    ouvrir: async (page, tel) => {
      await page.getByTestId('btn-fermer-vue-module').click();
      if (tel) await page.getByTestId('btn-outils-mobile').click();
      await page.getByTestId('apercu-module1').click();
      await expect(page.getByTestId('apercu-feuille-a4')).toBeVisible();
    },
  },
];

async function graves(page: Page, ou: string): Promise<string[]> {
  const analyse = await new AxeBuilder({ page }).analyze();
  return analyse.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${ou}: ${v.id} ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

async function choisirTheme(page: Page, theme: (typeof THEMES)[number]) {
  await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
  await page.reload();
  await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
}

for (const taille of TAILLES) {
  test.describe(taille.nom, () => {
    test.use(taille.options);
    test.beforeEach(async ({ page }) => {
      await ouvrirSession(page);
      await chargerExemples(page);
    });

    for (const theme of THEMES) {
      test(`écrans principaux ${theme} : axe sans violation grave, captures`, async ({ page }) => {
        // Eight screens, seven analyses and full-page pictures on a shared machine.
        test.setTimeout(300_000);
        await choisirTheme(page, theme);
        const violations: string[] = [];
        for (const ecran of ECRANS) {
          await ecran.ouvrir(page, taille.telephone);
          // Nothing may push the page sideways.
          expect(await page.evaluate(() => document.documentElement.scrollWidth), ecran.nom).toBeLessThanOrEqual(taille.options.viewport.width);
          if (!taille.telephone && ecran.pleinePage) await verifierBarreLaterale(page, ecran.nom);
          await page.screenshot({ path: `${DOSSIER_CAPTURES}/ecran-${ecran.nom}-${taille.nom}-${theme}.png`, fullPage: ecran.pleinePage });
          if (ecran.axe) violations.push(...(await graves(page, ecran.nom)));
        }
        expect(violations).toEqual([]);
      });
    }
  });
}

/** WCAG contrast ratio of each cell's text over what is drawn under it, for the given rows. */
function contrastes(page: Page, selecteur: string): Promise<{ texte: string; ratio: number }[]> {
  return page.evaluate((sel) => {
    // The browser turns any CSS colour into sRGB bytes through a canvas.
    const toile = document.createElement('canvas').getContext('2d', { willReadFrequently: true })!;
    const rgba = (css: string): [number, number, number, number] => {
      toile.clearRect(0, 0, 1, 1);
      toile.fillStyle = css;
      toile.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = toile.getImageData(0, 0, 1, 1).data;
      return [r!, g!, b!, a! / 255];
    };
    const sur = (haut: number[], bas: number[]) => [0, 1, 2].map((i) => haut[i]! * haut[3]! + bas[i]! * (1 - haut[3]!));
    const fond = (el: Element | null): number[] => {
      if (!el) return [255, 255, 255];
      const c = rgba(getComputedStyle(el).backgroundColor);
      return c[3] === 1 ? c : sur(c, fond(el.parentElement));
    };
    const luminance = (c: number[]) => {
      const [r, g, b] = c.map((v) => {
        const s = v / 255;
        return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
    };
    return [...document.querySelectorAll(`${sel} > td`)]
      .filter((td) => (td as HTMLElement).innerText.trim() !== '')
      .map((td) => {
        const arriere = fond(td);
        const [l1, l2] = [luminance(sur(rgba(getComputedStyle(td).color), arriere)), luminance(arriere)].sort((a, b) => b - a);
        return { texte: (td as HTMLElement).innerText.trim(), ratio: (l1! + 0.05) / (l2! + 0.05) };
      });
  }, selecteur);
}

test.describe('lignes choisies', () => {
  test.use(TAILLES[0].options);

  test('le texte des lignes choisies reste lisible dans les deux thèmes (contraste ≥ 4,5)', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    for (const theme of THEMES) {
      await choisirTheme(page, theme);
      await ouvrirModule(page, 'module1');
      const lignes = page.getByTestId('liste-module1').locator('tbody tr');
      for (const n of [0, 1]) await lignes.nth(n).getByRole('checkbox').check();
      await expect(page.getByTestId('liste-module1').locator('tr.kovali-ligne-choisie')).toHaveCount(2);
      const mesures = await contrastes(page, '[data-testid="liste-module1"] tr.kovali-ligne-choisie');
      expect(mesures.length, theme).toBeGreaterThan(6);
      expect(mesures.filter((m) => m.ratio < 4.5), theme).toEqual([]);
    }
  });
});
