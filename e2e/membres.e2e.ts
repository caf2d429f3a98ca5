// Members' accounts through the real shell: the list and a member's page from records beside the
// examples, the statement read back with poppler, a WhatsApp reminder caught on its way out, and a
// receipt's journal fingerprint confirmed, then refused once an earlier entry is rewritten.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { ecrireLignes, reecrireJournal } from './comptes-outils';
import { DOSSIER_CAPTURES } from './constantes';
import { chargerExemples, copierExport, fiche, ouvrirModule, ouvrirSession, remplirCotisation } from './espace-outils';
import { capterLiens } from './liens-outils';

test.use({ viewport: { width: 1366, height: 768 } });
// The statement loads the PDF generator and its fonts: slow on a loaded machine.
test.describe.configure({ timeout: 180_000 });

const DOSSIER_PDF = 'build/e2e-documents';
mkdirSync(DOSSIER_PDF, { recursive: true });
mkdirSync(DOSSIER_CAPTURES, { recursive: true });

const GROUPE = 'Tontine Femmes Marché Total';
const toast = (page: Page) => page.locator('.kovali-toast');
const outil = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });

const cotisation = (n: number, nom_membre: string, montant_total: number, montant_verse: number) =>
  fiche(n, {
    numero_recu: `REC-${n}`,
    date_seance: '05/12/2026',
    nom_membre,
    nom_groupe: GROUPE,
    numero_tour: 'Semaine 09',
    montant_total,
    montant_verse,
    reste_a_payer: montant_total - montant_verse,
    statut: montant_verse < montant_total ? 'Paiement partiel' : 'Payé',
  });

/** Three members beside the fifteen examples; Awa Moukoko's name is spelt two ways. */
async function preparer(page: Page) {
  await ouvrirSession(page);
  await chargerExemples(page);
  await ecrireLignes(page, 'cotisations_tontine', [
    cotisation(901, 'Awa Moukoko (Stand Poisson)', 50000, 20000),
    cotisation(902, 'AWA  MOUKOKO', 50000, 50000),
    cotisation(903, 'Blaise Nkouka', 25000, 25000),
  ]);
  await ecrireLignes(page, 'levees_rotatives', [
    fiche(901, { code_tour: 'LEV-901', date_levee: '12/12/2026', beneficiaire: 'Blaise Nkouka (Tour #3)', nom_groupe: GROUPE, montant_total: 300000, montant_verse: 250000, reste_a_payer: 50000, statut: 'En cours de collecte' }),
  ]);
  await ecrireLignes(page, 'membres_tontine', [
    fiche(1, { nom_complet: 'Awa Moukoko', telephone: '+242 06 600 00 01', nom_garant: 'Clarisse Ibara', role_membre: 'Membre cotisant (1 part)' }),
    fiche(2, { nom_complet: 'Blaise Nkouka', telephone: '+242 06 600 00 02', nom_garant: 'Clarisse Ibara', role_membre: 'Membre cotisant (1 part)' }),
    fiche(3, { nom_complet: 'Clarisse Ibara', telephone: '+242 05 500 00 03', nom_garant: '', role_membre: 'Trésorière / Caissière' }),
  ]);
  await ecrireLignes(page, 'caisse_secours', [
    fiche(901, { numero_piece: 'CAI-901', date_operation: '06/12/2026', type_operation: 'Prêt court terme accordé à un membre', libelle_operation: 'Prêt urgence — AWA Moukoko', montant: 15000 }),
  ]);
}

async function ouvrirComptes(page: Page) {
  const cote = page.getByTestId('nav-membres');
  if (await cote.isVisible()) await cote.click();
  else {
    await page.getByTestId('btn-nav-plus').click();
    await page.getByTestId('plus-membres').click();
  }
  await expect(page.getByTestId('liste-membres')).toBeVisible();
}

/**
 * A card's title and the buttons beside it: on a desktop on one line (vertical centres together), on
 * a phone wrapped under the title at its left edge, spaced by the row's own gap.
 */
async function verifierRangeeTitre(page: Page, carte: string, telephone: boolean) {
  const r = await page.getByTestId(carte).locator('.kovali-rangee-titre').first().evaluate((rangee) => {
    const boite = (selecteur: string) => rangee.querySelector(selecteur)!.getBoundingClientRect();
    return { titre: boite(':scope > .kovali-titre-carte').toJSON() as DOMRect, boutons: boite(':scope > .kovali-rangee-boutons').toJSON() as DOMRect, ecart: parseFloat(getComputedStyle(rangee).rowGap) };
  });
  const milieu = (b: DOMRect) => (b.top + b.bottom) / 2;
  if (!telephone) expect(Math.abs(milieu(r.boutons) - milieu(r.titre)), carte).toBeLessThanOrEqual(2);
  else {
    expect(r.boutons.left, carte).toBeCloseTo(r.titre.left, 0);
    expect(r.boutons.top - r.titre.bottom, carte).toBeCloseTo(r.ecart, 0);
  }
}

const cellules = (page: Page, index: number) => page.getByTestId('liste-membres').locator(`tbody tr td:nth-child(${index + 1})`).allInnerTexts();

test('liste et page d’un membre : exemples écartés, noms rapprochés entre modules, lignes ouvrables', async ({ page }) => {
  await preparer(page);
  await ouvrirComptes(page);
  // Sorted by arrears; the examples' members (Hortense Bazolo, Fulbert Samba…) are not anybody's money.
  await expect.poll(() => cellules(page, 0)).toEqual(['Awa Moukoko', 'Blaise Nkouka', 'Clarisse Ibara']);
  expect(await cellules(page, 1)).toEqual(['70 000 FCFA', '25 000 FCFA', '0 FCFA']);
  expect(await cellules(page, 2)).toEqual(['30 000 FCFA', '0 FCFA', '0 FCFA']);
  expect(await cellules(page, 3)).toEqual(['-70 000 FCFA', '225 000 FCFA', '0 FCFA']);
  await expect(page.getByTestId('onglet-relances')).toHaveText('Relances (1)');

  await page.getByTestId('recherche-membres').fill('  NKOUKA ');
  await expect.poll(() => cellules(page, 0)).toEqual(['Blaise Nkouka']);
  await page.getByTestId('recherche-membres').fill('Hortense');
  await expect(page.getByRole('status').filter({ hasText: 'Aucun membre ne correspond à la recherche.' })).toBeVisible();
  await page.getByTestId('recherche-membres').fill('');

  await page.getByRole('button', { name: 'Awa Moukoko' }).click();
  await expect(page.getByTestId('nom-membre')).toHaveText('Awa Moukoko');
  const kpi = page.getByTestId('totaux-membre');
  for (const [libelle, valeur] of [
    ['Cotisations dues', '100 000 FCFA'],
    ['Cotisations versées', '70 000 FCFA'],
    ['Retard', '30 000 FCFA'],
    ['Position nette (reçu − versé)', '-70 000 FCFA'],
  ]) {
    await expect(kpi.locator('.kovali-kpi').filter({ hasText: libelle }).first().locator('.kovali-kpi-valeur')).toHaveText(valeur);
  }
  // Both spellings of her name, and the emergency-fund loan whose label names her.
  const page_ = page.getByTestId('page-membre');
  await expect(page_.getByRole('cell', { name: 'REC-901' })).toBeVisible();
  await expect(page_.getByRole('cell', { name: 'REC-902' })).toBeVisible();
  await expect(page_.getByRole('cell', { name: 'Prêt urgence — AWA Moukoko' })).toBeVisible();
  await page_.getByRole('cell', { name: 'REC-901' }).click();
  await expect(page.getByTestId('fiche-ouverte')).toContainText('Awa Moukoko (Stand Poisson)');
  await expect(page.getByTestId('fiche-ouverte')).toContainText('30 000 FCFA');
  await page.screenshot({ path: `${DOSSIER_CAPTURES}/membres-page-bureau.png`, fullPage: true });

  // The guarantor's page: the members she stands for, with their arrears.
  await page.getByRole('button', { name: 'Tous les membres' }).click();
  await page.getByRole('button', { name: 'Clarisse Ibara' }).click();
  await expect(page.getByTestId('nom-membre')).toHaveText('Clarisse Ibara');
  await expect(kpi.locator('.kovali-kpi').filter({ hasText: 'Exposition comme garant' }).locator('.kovali-kpi-valeur')).toHaveText('30 000 FCFA');
  const garanties = page.locator('.kovali-membres-section').filter({ has: page.getByRole('heading', { name: 'Garant de' }) });
  expect(await garanties.locator('tbody tr').allInnerTexts()).toEqual(['Awa Moukoko\t30 000 FCFA', 'Blaise Nkouka\t0 FCFA']);

  // "Comptes" in the side bar, from a member's page, shows the list again.
  await page.getByTestId('nav-membres').click();
  await expect(page.getByTestId('liste-membres')).toBeVisible();
  await expect(page.getByTestId('page-membre')).toHaveCount(0);
});

test('une cotisation saisie au formulaire compte aussitôt dans la liste et sur la page du membre', async ({ page }) => {
  await preparer(page);
  await ouvrirComptes(page);
  await expect.poll(() => cellules(page, 2)).toEqual(['30 000 FCFA', '0 FCFA', '0 FCFA']);

  await ouvrirModule(page, 'module1');
  await page.getByRole('button', { name: 'Ajouter Cotisation' }).click();
  await remplirCotisation(page, { nom: 'blaise  NKOUKA', groupe: 'Tontine Solidarité Quartier', tour: 'Semaine 10', prix: '25 000', verse: '5000' });
  await expect(page.getByTestId('message-info-module')).toContainText('Enregistrement créé avec succès.');

  await ouvrirComptes(page);
  await expect.poll(() => cellules(page, 0)).toEqual(['Awa Moukoko', 'Blaise Nkouka', 'Clarisse Ibara']);
  expect(await cellules(page, 1)).toEqual(['70 000 FCFA', '30 000 FCFA', '0 FCFA']);
  expect(await cellules(page, 2)).toEqual(['30 000 FCFA', '20 000 FCFA', '0 FCFA']);
  await expect(page.getByTestId('onglet-relances')).toHaveText('Relances (2)');
  await page.getByRole('button', { name: 'Blaise Nkouka' }).click();
  const cotisations = page.locator('.kovali-membres-section').filter({ has: page.getByRole('heading', { name: 'Cotisations (Cotisations & Reçus)' }) });
  await expect(cotisations.locator('tbody tr')).toHaveCount(2);
  await expect(cotisations.getByRole('cell', { name: 'Semaine 10' })).toBeVisible();
  await expect(page.getByTestId('apercu-releve')).toBeEnabled();
});

test('relance : un numéro saisi sans indicatif reçoit celui du pays de l’organisation', async ({ page }) => {
  await preparer(page);
  await ecrireLignes(page, 'membres_tontine', [
    fiche(1, { nom_complet: 'Awa Moukoko', telephone: '066123456', nom_garant: 'Clarisse Ibara', role_membre: 'Membre cotisant (1 part)' }),
  ]);
  const liens = await capterLiens(page);
  await ouvrirComptes(page);
  await page.getByRole('button', { name: 'Awa Moukoko' }).click();
  await expect(page.getByTestId('page-membre')).toContainText('Téléphone : +242 06 612 34 56');
  await page.getByRole('button', { name: 'Relancer sur WhatsApp' }).click();
  await expect.poll(() => liens.length).toBe(1);
  const adresse = new URL(liens[0]!);
  expect(`${adresse.origin}${adresse.pathname}`).toBe('https://wa.me/242066123456');
});

test('relance : WhatsApp reçoit le numéro du membre et le message du groupe, de la trésorière et du montant dû', async ({ page }) => {
  await preparer(page);
  const liens = await capterLiens(page);
  await ouvrirComptes(page);
  // Only a member who owes something gets the button.
  await expect(page.getByRole('button', { name: 'Relancer sur WhatsApp' })).toHaveCount(1);
  await page.getByTestId('onglet-relances').click();
  await expect(page.getByTestId('vue-relances')).toBeVisible();
  await expect.poll(() => cellules(page, 0)).toEqual(['Awa Moukoko']);
  await page.getByRole('button', { name: 'Relancer sur WhatsApp' }).click();
  await expect.poll(() => liens.length).toBe(1);
  const adresse = new URL(liens[0]!);
  expect(`${adresse.origin}${adresse.pathname}`).toBe('https://wa.me/242066000001');
  const texte = adresse.searchParams.get('text') ?? '';
  const lignes = texte.split('\n');
  expect(lignes.slice(0, 3)).toEqual([
    'Bonjour Awa Moukoko,',
    `Petit rappel du groupe « ${GROUPE} » : il reste 30 000 FCFA de cotisations à régler.`,
    'Merci de régulariser auprès de Clarisse Ibara dès que possible.',
  ]);
  await expect(toast(page)).toBeVisible();
  // A success belongs to its screen: leaving it takes the notice away at once, not five seconds later.
  await page.getByTestId('nav-accueil').click();
  await expect(toast(page)).toHaveCount(0, { timeout: 1000 });
});

/** Saves the preview's PDF and returns its path, from the host's folder or as a browser download. */
async function telechargerReleve(page: Page, nom: string): Promise<string> {
  const telechargement = page.waitForEvent('download', { timeout: 90_000 }).catch(() => null);
  await page.getByTestId('apercu-telecharger-pdf').click();
  await expect(toast(page)).toContainText(/enregistré dans le dossier |téléchargé\.|Erreur/, { timeout: 90_000 });
  const texte = (await toast(page).innerText()).trim();
  return copierExport(texte, telechargement, join(DOSSIER_PDF, nom));
}

async function confirmer(page: Page, empreinte: string) {
  await page.getByTestId('saisie-empreinte').fill(empreinte);
  await page.getByTestId('btn-confirmer-empreinte').click();
  return page.getByTestId('resultat-empreinte');
}

test('relevé PDF : nom, totaux et empreinte du journal, confirmée au journal puis refusée après réécriture', async ({ page }) => {
  await preparer(page);
  // More journal entries, so that the one rewritten below lies before the printed position.
  await page.getByTestId('bouton-parametres').click();
  await page.getByTestId('btn-sauver-structure').click();
  await page.getByTestId('btn-sauver-structure').click();
  await expect(page.getByTestId('message-parametres')).toBeVisible();
  await ouvrirComptes(page);
  await page.getByRole('button', { name: 'Awa Moukoko' }).click();
  await page.getByTestId('apercu-releve').click();
  await expect(page.getByTestId('visualiseur-a4-interne')).toBeVisible();
  const chemin = await telechargerReleve(page, 'releve-awa-moukoko.pdf');
  // The preview covers the page's messages: the save is told inside it.
  await expect(page.getByTestId('apercu-statut')).toHaveText((await toast(page).innerText()).trim());
  const plat = outil('pdftotext', chemin, '-').replace(/\s+/g, ' ');
  const texte = outil('pdftotext', '-layout', chemin, '-');
  expect(plat.toLowerCase()).toContain('relevé individuel du membre — awa moukoko');
  // Due, paid, received, arrears, each whole on the totals line; no amount anywhere leaves its currency
  // on a line of its own.
  expect(texte).toMatch(/Totaux\s+100 000 FCFA\s+70 000 FCFA\s+0 FCFA\s+30 000 FCFA\s*\n/);
  expect(texte).toMatch(/REC-901\s+Cotisation .+\s50 000 FCFA\s+20 000 FCFA\s+30 000 FCFA\s*\n/);
  expect(texte).not.toMatch(/^\s*FCFA\b/m);
  expect(plat).toContain('Position nette (reçu − versé) : -70 000 FCFA');
  expect(plat).toContain('Prêt urgence — AWA Moukoko');
  const trouve = /Empreinte du journal : (\d+)-([0-9a-f]{16})/.exec(plat);
  expect(trouve).not.toBeNull();
  const imprimee = `${trouve![1]}-${trouve![2]}`;
  const position = Number(trouve![1]);
  expect(position).toBeGreaterThanOrEqual(3);
  outil('pdftoppm', '-r', '70', '-png', '-f', '1', '-l', '1', chemin, `${DOSSIER_CAPTURES}/membres-releve`);
  await page.keyboard.press('Escape');

  await page.getByTestId('nav-journal').click();
  await expect(page.getByTestId('empreinte-journal')).toHaveText(/^\d+-[0-9a-f]{16}$/);
  await expect(await confirmer(page, imprimee)).toHaveText(
    `Empreinte confirmée : l'entrée n° ${position} du journal porte toujours cette empreinte ; le journal n'a pas été réécrit depuis ce document.`,
  );
  // A typo in the printed digits is not the journal's.
  const faux = `${position}-${trouve![2]!.slice(0, 15)}${trouve![2]!.endsWith('0') ? '1' : '0'}`;
  await expect(await confirmer(page, faux)).toHaveText(
    `Empreinte refusée : l'entrée n° ${position} du journal ne porte pas cette empreinte ; le journal a été réécrit ou ce document n'en vient pas.`,
  );
  await page.screenshot({ path: `${DOSSIER_CAPTURES}/membres-journal-empreinte.png` });

  // Someone rewrites the second entry directly in the database.
  await reecrireJournal(page, 1, 'Réécrit après coup');
  await expect(await confirmer(page, imprimee)).toHaveText("Empreinte refusée : le journal est altéré à l'entrée n° 2, avant la position imprimée.");
});

for (const taille of [
  { nom: 'bureau', width: 1366, height: 768 },
  { nom: 'telephone', width: 390, height: 844 },
] as const) {
  for (const theme of ['clair', 'sombre'] as const) {
    test(`captures ${taille.nom} ${theme} : la liste et la page d’un membre tiennent dans la largeur`, async ({ page }) => {
      await page.setViewportSize({ width: taille.width, height: taille.height });
      await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
      await preparer(page);
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await ouvrirComptes(page);
      const largeurPage = () => page.evaluate(() => document.documentElement.scrollWidth);
      expect(await largeurPage()).toBeLessThanOrEqual(taille.width);
      // The screen's title keeps to one line; on a phone it sits above "Retour" and "Accueil".
      const titre = await page.locator('.kovali-titre-contextuel').evaluate((e) => {
        const boite = e.getBoundingClientRect();
        return { lignes: Math.round(boite.height / parseFloat(getComputedStyle(e).lineHeight)), bas: boite.bottom };
      });
      expect(titre.lignes).toBe(1);
      if (taille.nom === 'telephone') expect(titre.bas).toBeLessThanOrEqual((await page.getByTestId('btn-retour-contextuel').boundingBox())!.y);
      // Every member's figures and reminder in sight, nothing behind a sideways scroll.
      const droite = async (l: ReturnType<Page['locator']>) => {
        const boite = (await l.boundingBox())!;
        return boite.x + boite.width;
      };
      const awa = page.getByTestId('membre-awa moukoko');
      for (const l of [awa.getByText('-70 000 FCFA'), awa.getByText('30 000 FCFA'), page.getByTestId('relancer-awa moukoko')]) {
        await expect(l).toBeVisible();
        expect(await droite(l)).toBeLessThanOrEqual(taille.width);
      }
      // …and on a phone's cards no figure drawn over another.
      if (taille.nom === 'telephone') {
        // The text's own box: an element's box keeps to its column even when its text runs past it.
        const boites = await awa.locator('dd').evaluateAll((dd) =>
          dd.map((e) => {
            const texte = document.createRange();
            texte.selectNodeContents(e);
            return texte.getBoundingClientRect().toJSON() as DOMRect;
          }),
        );
        expect(boites).toHaveLength(3);
        for (const [i, a] of boites.entries()) {
          for (const b of boites.slice(i + 1)) expect(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top).toBe(true);
        }
      }
      await verifierRangeeTitre(page, 'ecran-membres', taille.nom === 'telephone');
      await page.screenshot({ path: `${DOSSIER_CAPTURES}/membres-liste-${taille.nom}-${theme}.png`, fullPage: true });
      await page.getByRole('button', { name: 'Awa Moukoko' }).click();
      await expect(page.getByTestId('nom-membre')).toHaveText('Awa Moukoko');
      expect(await largeurPage()).toBeLessThanOrEqual(taille.width);
      await verifierRangeeTitre(page, 'page-membre', taille.nom === 'telephone');
      await page.screenshot({ path: `${DOSSIER_CAPTURES}/membres-page-${taille.nom}-${theme}.png`, fullPage: true });
      await page.getByRole('button', { name: 'Tous les membres' }).click();
      await page.getByTestId('onglet-relances').click();
      await expect(page.getByTestId('vue-relances')).toBeVisible();
      await page.screenshot({ path: `${DOSSIER_CAPTURES}/membres-relances-${taille.nom}-${theme}.png`, fullPage: true });
    });
  }
}
