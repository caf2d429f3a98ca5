// Helpers of the workspace end-to-end tests: a signed-in device with or without the example records.
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { expect, type Download, type Locator, type Page } from '@playwright/test';
import { compte, semerComptes, type CompteSeme } from './comptes-outils';
import { fichierDuMessage } from './constantes';

const PIN = '482913';
let proprietaire: CompteSeme | null = null;

/** Opens the application for an account of the given role (an owner always exists on the device). */
export async function ouvrirSession(page: Page, role: 'proprietaire' | 'gestionnaire' | 'operateur' | 'lecteur' = 'proprietaire') {
  // The slow derivation is paid once per worker for the owner.
  proprietaire ??= compte('tresoriere', 'proprietaire', PIN, true, 'Maman Trésorière');
  const comptes = [proprietaire];
  let session = proprietaire;
  if (role !== 'proprietaire') {
    session = compte(`collab-${role}`, role, PIN, true, `Collaborateur ${role}`);
    comptes.push(session);
  }
  await semerComptes(page, comptes, session);
  await page.getByTestId('accueil').waitFor();
}

/** A record as the store keeps it, made by a user (not an example), around these fields; `n` numbers its ids. */
export function fiche(n: number, champs: Record<string, unknown>) {
  const maintenant = new Date().toISOString();
  return {
    id: `00000000-0000-4000-8000-${String(n).padStart(12, '0')}`,
    op_uuid: `10000000-0000-4000-8000-${String(n).padStart(12, '0')}`,
    version_enregistrement: 1,
    cree_le: maintenant,
    modifie_le: maintenant,
    est_exemple: false,
    est_formation: false,
    ...champs,
  };
}

/** The fifteen example records, loaded from the home screen as the owner does. */
export interface Cotisation {
  readonly nom: string;
  readonly tour: string;
  readonly prix: string;
  readonly verse: string;
  readonly groupe?: string;
  /** As typed, digits only (the field formats it). */
  readonly date?: string;
}

/** Fills module1's open form with one contribution of one share and saves it; gives the receipt number the form proposed. */
export async function remplirCotisation(page: Page, c: Cotisation): Promise<string> {
  const reference = await page.getByTestId('champ-numero_recu').inputValue();
  if (c.date) await page.getByTestId('champ-date_seance').fill(c.date);
  await page.getByTestId('champ-nom_membre').fill(c.nom);
  if (c.groupe) await page.getByTestId('champ-nom_groupe').selectOption(c.groupe);
  await page.getByTestId('champ-numero_tour').fill(c.tour);
  await page.getByTestId('champ-quantite').fill('1');
  await page.getByTestId('champ-prix_unitaire').fill(c.prix);
  await page.getByTestId('champ-montant_verse').fill(c.verse);
  // The status the amounts support: a contradicting one would ask for a confirmation first.
  const [prix, verse] = [Number(c.prix.replace(/\D/g, '')), Number(c.verse.replace(/\D/g, ''))];
  await page.getByTestId('champ-statut').selectOption(verse >= prix ? 'Payée à temps' : verse > 0 ? 'Paiement partiel' : 'En retard (pénalité)');
  await page.getByTestId('bouton-enregistrer').click();
  return reference;
}

export async function chargerExemples(page: Page) {
  await page.getByTestId('charger-exemples-accueil').click();
  await page.getByTestId('kpi-total-fiches').getByText('15').waitFor();
}

/**
 * The first of these controls that is visible, in the order given, once the shell has drawn one of
 * them: right after a load or a reload the navigation is not there yet, and a check made too early
 * would take the phone's path on a desktop.
 */
export async function premierVisible(...choix: Locator[]): Promise<Locator> {
  await expect(choix.reduce((a, b) => a.or(b)).filter({ visible: true }).first()).toBeVisible();
  for (const c of choix) if (await c.isVisible()) return c;
  throw new Error('La navigation a disparu pendant qu’on la cherchait.');
}

/** Opens a module from the navigation, whatever the window's width. */
export async function ouvrirModule(page: Page, id: string) {
  const cote = page.getByTestId(`nav-${id}`);
  const plus = page.getByTestId('btn-nav-plus');
  const menu = page.getByTestId('bouton-menu-mobile');
  const choisi = await premierVisible(cote, page.getByTestId(`nav-bas-${id}`), plus, menu);
  await choisi.click();
  if (choisi === plus) await page.getByTestId(`plus-${id}`).click();
  // Screens of the tools hide the phone's bottom bar: the modules drawer is left.
  else if (choisi === menu) await cote.click();
  await page.getByTestId(`module-${id}`).waitFor();
}

/** The texts of one column of the desktop list, in order. */
export async function colonne(page: Page, id: string, index: number): Promise<string[]> {
  return page.getByTestId(`liste-${id}`).locator(`tbody tr td:nth-child(${index + 1})`).allInnerTexts();
}

/**
 * Copies an export to `cible` and returns `cible`: the file the host wrote, whose path is the first
 * group of `motif` in the message `texte`, or else, in a plain browser, the download.
 */
export async function copierExport(texte: string, telechargement: Promise<Download | null>, cible: string): Promise<string> {
  const chemin = fichierDuMessage(texte);
  if (chemin !== null && existsSync(chemin)) {
    writeFileSync(cible, readFileSync(chemin));
    return cible;
  }
  expect(texte).toMatch(/téléchargé\./);
  const d = await telechargement;
  expect(d).not.toBeNull();
  await d!.saveAs(cible);
  return cible;
}

/**
 * On a tablet or a desktop, the side bar's background runs from the header down to the page's
 * bottom: a page longer than the window shows no bare strip under the bar, full-page captures included.
 */
export async function verifierBarreLaterale(page: Page, ou: string) {
  const mesure = await page.evaluate(() => {
    window.scrollTo(0, 0);
    const barre = document.querySelector('.kovali-barre-laterale');
    if (!barre) return null;
    return { bas: barre.getBoundingClientRect().bottom, page: document.documentElement.scrollHeight, fond: getComputedStyle(barre).backgroundColor };
  });
  expect(mesure, ou).not.toBeNull();
  expect(mesure!.fond, ou).not.toBe('rgba(0, 0, 0, 0)');
  expect(mesure!.bas, ou).toBeGreaterThanOrEqual(mesure!.page - 1);
}

/** Edits the first example member's phone through the workspace: version 2 on that device. */
export async function modifierTelephone(page: Page, telephone: string) {
  await ouvrirModule(page, 'module4');
  await page.getByTestId('recherche-module4').fill('MBR-MZB-001');
  await expect(page.getByTestId('liste-module4').locator('tbody tr')).toHaveCount(1);
  await page.getByTestId('modifier-ligne-module4').click();
  await page.getByTestId('champ-telephone').fill(telephone);
  await page.getByTestId('bouton-enregistrer').click();
  await expect(page.getByTestId('message-info-module')).toContainText('Modifications enregistrées.');
}
