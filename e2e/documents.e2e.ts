// A4 documents through the real workspace: PDFs read back with poppler, the preview, the print page,
// the alignment toolbar and the settings orientation card.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { ecrireLignes } from './comptes-outils';
import { DOSSIER_CAPTURES } from './constantes';
import { attendreEnVue } from './vue-outils';
import { copierExport, fiche, ouvrirModule, ouvrirSession } from './espace-outils';
import { construirePageImpression } from '../interface/documents/pageImpression';

test.use({ viewport: { width: 1366, height: 900 } });
// The first document loads the generator and its fonts (about 1.7 MB): slow on a loaded machine.
test.describe.configure({ timeout: 180_000 });

const DOSSIER_PDF = 'build/e2e-documents';
mkdirSync(DOSSIER_PDF, { recursive: true });
mkdirSync(DOSSIER_CAPTURES, { recursive: true });

const message = (page: Page) => page.getByTestId('message-info-module');
const outil = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });

function cotisation(i: number) {
  return fiche(i, {
    numero_recu: `REC-${String(i).padStart(3, '0')}`,
    date_seance: '12/12/2026',
    date_echeance: '19/12/2026',
    nom_membre: i === 1 ? 'Maman Ngalula <Vivres> & "Fils"' : `Membre ${i}`,
    nom_groupe: 'Tontine Femmes Marché Total',
    numero_tour: 'Semaine 08 / 12',
    quantite: 2,
    prix_unitaire: 25000,
    montant_total: 50000,
    montant_verse: 40000,
    reste_a_payer: 10000,
    mode_paiement: 'Espèces (séance)',
    statut: 'Paiement partiel',
    observations: '',
  });
}

async function preparer(page: Page, nombre: number) {
  await ouvrirSession(page);
  await ecrireLignes(page, 'cotisations_tontine', Array.from({ length: nombre }, (_, i) => cotisation(i + 1)));
  await ouvrirModule(page, 'module1');
  await expect(page.getByTestId('liste-module1').locator('tbody tr').first()).toBeVisible();
}

/** Runs an export and returns the saved PDF, from the host's folder or as a browser download. */
async function pdfDe(page: Page, nom: string, action: () => Promise<void>): Promise<string> {
  const telechargement = page.waitForEvent('download', { timeout: 60_000 }).catch(() => null);
  // The message's own text, without its close button.
  const ligne = message(page).locator('span').first();
  // The message line may still show the previous export: wait for this one's.
  const precedent = (await ligne.count()) ? await ligne.innerText() : '';
  await action();
  if (precedent) await expect(ligne).not.toHaveText(precedent, { timeout: 60_000 });
  await expect(ligne).toContainText(/enregistré dans le dossier |téléchargé\.|Erreur|disponible/, { timeout: 60_000 });
  const texte = (await ligne.innerText()).trim();
  expect(texte).not.toMatch(/e2e-profil|\/home\/|C:\\/);
  return copierExport(texte, telechargement, join(DOSSIER_PDF, nom));
}

function pages(chemin: string): number {
  return Number(/Pages:\s+(\d+)/.exec(outil('pdfinfo', chemin))?.[1]);
}

test.describe('réponse d’un export à 1366 × 768', () => {
  test.use({ viewport: { width: 1366, height: 768 } });

  test('« Exporter PDF » au bas d’une fiche : la réponse se lit là où l’on regarde, pas sous la barre', async ({ page }) => {
    await preparer(page, 2);
    await page.getByTestId('action-ouvrir-module1').first().click();
    await expect(page.getByTestId('fiche-module1')).toBeVisible();
    // The user scrolls down to the record's buttons.
    await page.getByTestId('pdf-module1').evaluate((b) => b.scrollIntoView({ block: 'end', behavior: 'instant' }));
    await page.getByTestId('pdf-module1').click();
    await expect(message(page)).toContainText(/enregistré dans le dossier |téléchargé\./, { timeout: 60_000 });
    await attendreEnVue(message(page));
    // Closed, then asked again from the page's end.
    await message(page).getByRole('button', { name: 'Fermer le message' }).click();
    await page.evaluate(() => window.scrollTo({ top: document.documentElement.scrollHeight, behavior: 'instant' }));
    await page.getByTestId('pdf-module1').click();
    await expect(message(page)).toContainText(/enregistré dans le dossier |téléchargé\./, { timeout: 60_000 });
    await attendreEnVue(message(page));
  });
});

test.describe('documents A4', () => {
  test('sélection de deux fiches en portrait, fiche seule en paysage : PDF lus par poppler', async ({ page }) => {
    await preparer(page, 2);
    await page.getByTestId('orientation-liste-portrait').click();
    await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    const liste = await pdfDe(page, 'selection-portrait.pdf', () => page.getByTestId('exporter-pdf-selection-module1').click());
    await expect(message(page)).toContainText('(Portrait (A4 vertical))');
    expect(outil('pdfinfo', liste)).toMatch(/Page size:\s+595\.28 x 841\.89 pts/);
    const polices = outil('pdffonts', liste);
    expect(polices).toMatch(/Roboto-Regular\s.*yes/);
    expect(polices).toMatch(/Roboto-Medium\s.*yes/);
    const texte = outil('pdftotext', '-layout', liste, '-');
    // Long titles and cells wrap: their words are read in reading order, spaces collapsed.
    const plat = outil('pdftotext', liste, '-').replace(/\s+/g, ' ');
    expect(plat).toContain('ENCAISSEMENTS DES COTISATIONS HEBDOMADAIRES, REÇUS, RETARDS ET PÉNALITÉS — SÉLECTION');
    expect(plat).toContain('Maman Ngalula <Vivres> & "Fils"');
    expect(texte).toMatch(/TOTAL \(2\)\s+100 000 FCFA\s+20 000 FCFA/);
    expect(texte).toContain('A4 Portrait · Page 1 sur 1');
    outil('pdftoppm', '-r', '70', '-png', '-f', '1', '-l', '1', liste, `${DOSSIER_CAPTURES}/documents-selection-portrait`);

    await page.getByTestId('action-ouvrir-module1').first().click();
    // The record's view shows the list's last message: it is read once the view is drawn.
    await expect(page.getByTestId('fiche-module1')).toBeVisible();
    await page.getByTestId('orientation-fiche-landscape').click();
    const fiche = await pdfDe(page, 'fiche-paysage.pdf', () => page.getByTestId('pdf-module1').click());
    expect(outil('pdfinfo', fiche)).toMatch(/Page size:\s+841\.89 x 595\.28 pts/);
    const texteFiche = outil('pdftotext', '-layout', fiche, '-');
    expect(texteFiche).toMatch(/Réf\. : REC-00\d/);
    expect(texteFiche).toContain('COTISATION');
    expect(texteFiche).toContain('A4 Paysage · Page 1 sur 1');
    expect(texteFiche).toContain('—');
    outil('pdftoppm', '-r', '70', '-png', '-f', '1', '-l', '1', fiche, `${DOSSIER_CAPTURES}/documents-fiche-paysage`);
  });

  test('état de 200 fiches : aperçu paginé, puis PDF de plusieurs pages avec l’en-tête sur chacune', async ({ page }) => {
    test.setTimeout(240_000);
    await preparer(page, 200);
    await page.getByTestId('apercu-module1').click();
    const apercu = page.getByTestId('visualiseur-a4-interne');
    await expect(apercu).toHaveAttribute('data-pdf-source', 'a4-proportionnel');
    await expect(page.getByTestId('apercu-feuille-a4')).toHaveAttribute('data-orientation', 'landscape');
    await expect(page.getByTestId('doc-page-ind')).toHaveText('Page 1 / 20');
    await expect(page.getByTestId('doc-page-prec')).toBeDisabled();
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/documents-apercu-paysage.png` });
    for (let i = 0; i < 12; i++) await page.getByTestId('doc-zoom-moins').click();
    await expect(page.getByTestId('doc-zoom-pct')).toHaveText('20 %');
    await page.getByTestId('orientation-apercu-portrait').click();
    await expect(page.getByTestId('apercu-feuille-a4')).toHaveAttribute('data-orientation', 'portrait');
    await expect(page.getByTestId('doc-page-ind')).toHaveText('Page 1 / 13');
    await page.getByTestId('orientation-apercu-landscape').click();
    await expect(page.getByTestId('doc-page-ind')).toHaveText('Page 1 / 20');

    const chemin = await pdfDe(page, 'etat-200.pdf', () => page.getByTestId('apercu-telecharger-pdf').click());
    await expect(apercu).toBeVisible();
    const n = pages(chemin);
    expect(n).toBeGreaterThan(3);
    for (let p = 1; p <= n; p++) {
      const t = outil('pdftotext', '-f', String(p), '-l', String(p), '-layout', chemin, '-');
      expect(t).toContain('N° reçu cotisation');
      expect(t).toContain(`A4 Paysage · Page ${p} sur ${n}`);
    }
    expect(outil('pdftotext', '-layout', chemin, '-')).toMatch(/TOTAL \(200\)\s+10 000 000 FCFA\s+2 000 000 FCFA/);
    outil('pdftoppm', '-r', '60', '-png', '-f', '2', '-l', '2', chemin, `${DOSSIER_CAPTURES}/documents-etat-200-page`);
    await page.keyboard.press('Escape');
    await expect(apercu).toBeHidden();
    // The back action closes the preview too, and leaves the list open.
    await page.getByTestId('apercu-module1').click();
    await expect(apercu).toBeVisible();
    await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
    await expect(apercu).toBeHidden();
    await expect(page.getByTestId('liste-module1')).toBeVisible();
  });

  test('une image invalide dans le profil : « Erreur export PDF : … », l’écran reste utilisable', async ({ page }) => {
    await ouvrirSession(page);
    await ecrireLignes(page, 'parametres', [
      { cle: 'structure', valeur: { nomOrganisme: 'Tontine Espoir', afficherLogo: true, logoDataUrl: 'data:image/png;base64,cecinestpasuneimage' } },
    ]);
    await ecrireLignes(page, 'cotisations_tontine', [cotisation(1)]);
    await page.reload();
    await page.getByTestId('accueil').waitFor();
    await ouvrirModule(page, 'module1');
    await page.getByTestId('fiche-vierge-module1').click();
    await expect(message(page)).toContainText(/^Erreur export PDF : .+/, { timeout: 60_000 });
    await page.getByTestId('action-ouvrir-module1').click();
    await page.getByTestId('pdf-module1').click();
    await expect(message(page)).toContainText(/^Erreur export PDF : .+/, { timeout: 60_000 });
    await expect(page.getByTestId('fiche-module1')).toBeVisible();
  });

  test('un logo WebP du profil est redessiné en PNG : le PDF sort avec son image', async ({ page }) => {
    await ouvrirSession(page);
    const webp = await page.evaluate(() => {
      const toile = document.createElement('canvas');
      toile.width = 120;
      toile.height = 60;
      const c = toile.getContext('2d')!;
      c.fillStyle = '#1D3F91';
      c.fillRect(0, 0, 120, 60);
      c.fillStyle = '#E8A808';
      c.fillRect(80, 0, 40, 60);
      return toile.toDataURL('image/webp');
    });
    expect(webp.startsWith('data:image/webp;base64,')).toBe(true);
    await ecrireLignes(page, 'parametres', [{ cle: 'structure', valeur: { nomOrganisme: 'Tontine Espoir', afficherLogo: true, logoDataUrl: webp } }]);
    await page.reload();
    await page.getByTestId('accueil').waitFor();
    await ouvrirModule(page, 'module1');
    const chemin = await pdfDe(page, 'vierge-logo-webp.pdf', () => page.getByTestId('fiche-vierge-module1').click());
    expect(outil('pdfimages', '-list', chemin)).toMatch(/^\s*1\s+\d+\s+image\s+120\s+60\s/m);
    expect(outil('pdftotext', chemin, '-')).toContain('FICHE DE SAISIE VIERGE');
  });

  test('barre d’alignement : la cellule et la colonne choisies changent à l’écran, le compte suit', async ({ page }) => {
    await preparer(page, 3);
    await page.getByTestId('alignement-cellules-module1').click();
    await expect(page.getByTestId('barre-alignement-cellules')).toBeVisible();
    await expect(page.getByTestId('align-cible-label')).toHaveText('Ligne 1 · N° reçu cotisation');
    await page.getByTestId('align-h-right').click();
    const cellules = page.getByTestId('liste-module1').locator('tbody td[data-cell-key$="::numero_recu"]');
    await expect(cellules.first()).toHaveAttribute('data-align-h', 'right');
    await expect(cellules.nth(1)).toHaveAttribute('data-align-h', 'center');
    await expect(page.getByTestId('alignement-cellules-module1')).toHaveText('Alignement (1)');

    await page.locator('th[data-col-key="nom_membre"]').click();
    await expect(page.getByTestId('align-cible-label')).toHaveText('En-tête · Membre cotisant');
    await expect(page.getByTestId('align-portee-colonne')).toHaveAttribute('aria-pressed', 'true');
    await page.getByTestId('align-pad-confort').click();
    await expect(page.locator('td[data-cell-key$="::nom_membre"]').first()).toHaveAttribute('data-align-pad', 'confort');
    await expect(page.getByTestId('alignement-cellules-module1')).toHaveText('Alignement (2)');
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/documents-alignement.png` });
    await page.getByTestId('align-reset').click();
    await expect(page.getByTestId('alignement-cellules-module1')).toHaveText('Alignement');
  });

  test('« Exporter PDF sélection » : les fiches choisies encore listées, dans l’ordre affiché ; orientation et alignement gardés après le formulaire', async ({ page }) => {
    // Loaded newest change first (Awa … Esther); shown by member, Z to A; the search keeps the north group.
    const noms = ['Awa', 'Bola', 'Chantal', 'Dieudonné', 'Esther'];
    const fiches = noms.map((nom, i) => ({
      ...cotisation(i + 1),
      nom_membre: `${nom} Mabiala`,
      nom_groupe: i % 2 === 0 ? 'Groupe Nord' : 'Groupe Sud',
      modifie_le: new Date(Date.UTC(2026, 11, 12, 10, 0, 59 - i)).toISOString(),
    }));
    await ouvrirSession(page);
    await ecrireLignes(page, 'cotisations_tontine', fiches);
    await ouvrirModule(page, 'module1');
    await page.getByRole('checkbox', { name: 'Tout sélectionner' }).check();
    const entete = page.getByRole('button', { name: /^Membre cotisant/ });
    await entete.click();
    await entete.click();
    await page.getByTestId('recherche-module1').fill('nord');
    const ordre = ['Esther Mabiala', 'Chantal Mabiala', 'Awa Mabiala'];
    expect(await page.getByTestId('liste-module1').locator('td[data-cell-key$="::nom_membre"]').allInnerTexts()).toEqual(ordre);
    await expect(page.getByRole('button', { name: 'Supprimer (5)' })).toBeVisible();

    // The list orientation and the alignment mode chosen here survive a trip to the entry form.
    await page.getByTestId('orientation-liste-portrait').click();
    await page.getByTestId('alignement-cellules-module1').click();
    await expect(page.getByTestId('barre-alignement-cellules')).toBeVisible();
    await page.getByTestId('ajouter-module1').click();
    await expect(page.getByTestId('champ-nom_membre')).toBeVisible();
    await page.getByTestId('btn-fermer-vue-module').click();
    await expect(page.getByTestId('orientation-liste-portrait')).toHaveAttribute('aria-checked', 'true');
    await expect(page.getByTestId('barre-alignement-cellules')).toBeVisible();

    const chemin = await pdfDe(page, 'selection-ordre.pdf', () => page.getByTestId('exporter-pdf-selection-module1').click());
    await expect(message(page)).toContainText('(Portrait (A4 vertical))');
    const texte = outil('pdftotext', '-layout', chemin, '-');
    const positions = ordre.map((nom) => texte.indexOf(nom));
    expect(positions.every((p) => p >= 0), texte).toBe(true);
    expect([...positions].sort((a, b) => a - b)).toEqual(positions);
    for (const cache of ['Bola Mabiala', 'Dieudonné Mabiala']) expect(texte).not.toContain(cache);
    expect(texte).toMatch(/TOTAL \(3\)\s+150 000 FCFA\s+30 000 FCFA/);
  });

  test.describe('téléphone 390 × 844', () => {
    test.use({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });

    test('« Consulter / PDF A4 interne » de la feuille d’actions montre l’aperçu, le retour le ferme ; l’orientation survit au formulaire', async ({ page }) => {
      await preparer(page, 3);
      await page.getByTestId('btn-outils-mobile').click();
      await page.getByTestId('orientation-liste-portrait').click();
      await page.getByTestId('btn-outils-mobile').click();

      await page.getByRole('button', { name: 'Actions pour REC-002' }).click();
      await page.getByTestId('menu-actions-ligne-module1').getByRole('button', { name: 'Consulter / PDF A4 interne' }).click();
      const apercu = page.getByTestId('visualiseur-a4-interne');
      await expect(apercu).toBeInViewport();
      await expect(page.getByTestId('apercu-feuille-a4')).toContainText('REC-002');
      await expect(page.getByTestId('menu-actions-ligne-module1')).toHaveCount(0);
      await page.screenshot({ path: `${DOSSIER_CAPTURES}/documents-apercu-telephone.png` });
      // The back action closes the preview only: the list stays.
      await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
      await expect(apercu).toHaveCount(0);
      await expect(page.getByTestId('liste-module1')).toBeVisible();

      await page.getByTestId('ajouter-module1').click();
      await expect(page.getByTestId('champ-nom_membre')).toBeVisible();
      await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
      await expect(page.getByTestId('liste-module1')).toBeVisible();
      await page.getByTestId('btn-outils-mobile').click();
      await expect(page.getByTestId('orientation-liste-portrait')).toHaveAttribute('aria-checked', 'true');
    });
  });

  test('paramètres : orientation par défaut de chaque type, puis les recommandations', async ({ page }) => {
    await ouvrirSession(page);
    await page.getByTestId('bouton-parametres').click();
    const carte = page.getByTestId('bloc-orientation-parametres');
    await expect(carte.getByTestId('param-orientation-liste-landscape')).toHaveAttribute('aria-checked', 'true');
    await carte.getByTestId('param-orientation-fiche-landscape').click();
    await expect(page.getByTestId('message-parametres')).toHaveText('Orientation des fiches individuelles enregistrée : Paysage.');
    await carte.getByTestId('param-orientation-vierge-portrait').click();
    await expect(page.getByTestId('message-parametres')).toHaveText('Orientation des fiches vierges enregistrée : Portrait.');
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem('kovali-doc-orientation-v1') ?? '{}'))).toMatchObject({
      fiche: 'landscape', vierge: 'portrait', derniere: 'portrait',
    });
    await carte.getByTestId('btn-reset-orientation').click();
    await expect(page.getByTestId('message-parametres')).toHaveText(
      'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).',
    );
    await expect(carte.getByTestId('param-orientation-fiche-portrait')).toHaveAttribute('aria-checked', 'true');
  });

  test('page d’impression : caractères spéciaux affichés tels quels, règles de page portrait et paysage', async ({ page }) => {
    for (const orientation of ['portrait', 'landscape'] as const) {
      const html = construirePageImpression({
        titre: 'État <spécial> & "guillemets"',
        dateDocument: '13/12/2026',
        structure: { nomOrganisme: 'Tontine A & B', mentionsDroite: 'République du Congo' },
        orientation,
        entetes: ['Membre', 'Montant'],
        lignes: [['Maman <Ngalula> & "Fils"', '25 000 FCFA']],
        ligneTotaux: ['TOTAL (1)', '25 000 FCFA'],
        alignements: ['left', 'right'],
        signable: true,
      });
      await page.setContent(html);
      await expect(page.locator('h1')).toHaveText('État <spécial> & "guillemets"');
      await expect(page.locator('tbody td').first()).toHaveText('Maman <Ngalula> & "Fils"');
      expect(await page.locator('script').count()).toBe(0);
      const chemin = join(DOSSIER_PDF, `impression-${orientation}.pdf`);
      writeFileSync(chemin, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
      // Chromium rounds the page box to its own units: within a point of A4.
      const [l, h] = (/Page size:\s+([\d.]+) x ([\d.]+)/.exec(outil('pdfinfo', chemin)) ?? []).slice(1).map(Number);
      const attendu = orientation === 'portrait' ? [595.28, 841.89] : [841.89, 595.28];
      expect(Math.abs(l - attendu[0])).toBeLessThan(1);
      expect(Math.abs(h - attendu[1])).toBeLessThan(1);
      await page.screenshot({ path: `${DOSSIER_CAPTURES}/documents-impression-${orientation}.png` });
    }
  });
});
