// The payout draw and the Mobile Money receipts through the real shell: twelve turns drawn and
// written, the order recomputed from the minutes' PDF text with a reading of the rule of our own;
// two turns swapped; five pasted payments making four receipts and one unmatched line, and a second
// paste making none; the members' list counting the new receipts.
import { createHash, createHmac } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { ecrireLignes, lireJournal, lireTable } from './comptes-outils';
import { DOSSIER_CAPTURES } from './constantes';
import { copierExport, fiche, ouvrirModule, ouvrirSession } from './espace-outils';

test.use({ viewport: { width: 1366, height: 768 } });
test.describe.configure({ timeout: 180_000 });

const DOSSIER_PDF = 'build/e2e-documents';
mkdirSync(DOSSIER_PDF, { recursive: true });
mkdirSync(DOSSIER_CAPTURES, { recursive: true });

const GROUPE = 'Tontine Femmes Marché Total';
const NOMS = ['Awa Mbemba', 'Bintou Samba', 'Céline Loemba', 'Delphine Nganga', 'Edwige Okemba', 'Fulbert Bazolo', 'Gildas Ibara', 'Hortense Nkouka', 'Irène Moukoko', 'Jules Itoua', 'Landry Ossibi', 'Mireille Bakala'];
const outil = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });

/** The rule as printed in the help, written again here from its words. */
function ordreRecalcule(lignes: string[]): { graine: string; ordre: string[] } {
  const graine = createHash('sha256').update(lignes.join('\n').normalize('NFC'), 'utf8').digest();
  const ordre = lignes.slice(4);
  let c = 0;
  for (let i = ordre.length - 1; i >= 1; i--) {
    const n = BigInt(i + 1);
    let x: bigint;
    do {
      const m = Buffer.alloc(4);
      m.writeUInt32BE(c++);
      x = createHmac('sha256', graine).update(m).digest().readBigUInt64BE(0);
    } while (x >= 2n ** 64n - ((2n ** 64n) % n));
    const j = Number(x % n);
    [ordre[i], ordre[j]] = [ordre[j]!, ordre[i]!];
  }
  return { graine: graine.toString('hex'), ordre };
}

/** Runs an export and returns the saved PDF, once the message names this export (not the one before). */
async function pdfPar(page: Page, nom: string, action: () => Promise<void>): Promise<string> {
  const telechargement = page.waitForEvent('download', { timeout: 90_000 }).catch(() => null);
  const ligne = page.getByTestId('message-info-module').locator('span').first();
  const precedent = (await ligne.count()) ? await ligne.innerText() : '';
  await action();
  if (precedent) await expect(ligne).not.toHaveText(precedent, { timeout: 90_000 });
  await expect(ligne).toContainText(/enregistré dans le dossier |téléchargé\.|Erreur/, { timeout: 90_000 });
  return copierExport((await ligne.innerText()).trim(), telechargement, join(DOSSIER_PDF, nom));
}

const pdfDeLApercu = (page: Page, nom: string) => pdfPar(page, nom, () => page.getByTestId('apercu-telecharger-pdf').click());

/** On a phone the list's tools are behind their own button. */
async function outilsDeLaListe(page: Page) {
  const bascule = page.getByTestId('btn-outils-mobile');
  if (await bascule.isVisible()) await bascule.click();
}

test('a draw of twelve writes twelve turns whose order anyone recomputes from the minutes, and two turns are swapped', async ({ page }) => {
  await ouvrirSession(page);
  await ecrireLignes(page, 'groupes_tontine', [
    fiche(1, { code_groupe: 'GRO-1', intitule_groupe: GROUPE, periodicite: 'Mensuelle (chaque fin de mois)', quantite: 12, prix_unitaire: 25000, montant_total: 300000, frais_secours: 500, statut: 'Cycle en cours' }),
  ]);
  await ouvrirModule(page, 'module3');
  await page.getByTestId('btn-tirage-tours').click();
  const dialogue = page.getByTestId('dialogue-tirage');
  await dialogue.getByTestId('tirage-groupe').selectOption({ label: GROUPE });
  await dialogue.getByTestId('tirage-premiere-date').fill('31/01/2027');
  await dialogue.getByTestId('tirage-numeros').fill('17   4 32');
  await dialogue.getByTestId('tirage-beneficiaires').fill(NOMS.join('\n'));
  await dialogue.getByTestId('tirage-tirer').click();
  const graineAffichee = (await dialogue.getByTestId('tirage-graine').innerText()).trim();
  expect(graineAffichee).toMatch(/^[0-9a-f]{64}$/);
  await dialogue.screenshot({ path: join(DOSSIER_CAPTURES, 'tirage-dialogue-1366.png') });
  await dialogue.getByTestId('tirage-enregistrer').click();
  await expect(dialogue.getByTestId('tirage-message')).toHaveText(`Planning enregistré : 12 tour(s) pour « ${GROUPE} ».`);

  const tours = await lireTable<Record<string, unknown>>(page, 'levees_rotatives');
  expect(tours).toHaveLength(12);
  expect(new Set(tours.map((t) => t.statut))).toEqual(new Set(['Planifiée (à venir)']));
  expect((await lireJournal(page)).filter((e) => e.action === 'TIRAGE_TOURS')).toHaveLength(1);

  // The minutes: everything the order comes from is printed, and the order is recomputed from that text alone.
  await dialogue.getByTestId('tirage-pv').click();
  await expect(page.getByTestId('apercu-rubriques')).toContainText(graineAffichee);
  await page.getByTestId('orientation-apercu-landscape').click();
  const paysage = await pdfDeLApercu(page, 'pv-tirage-paysage.pdf');
  await page.getByTestId('orientation-apercu-portrait').click();
  const portrait = await pdfDeLApercu(page, 'pv-tirage-portrait.pdf');
  for (const [chemin, nom] of [[portrait, 'pv-tirage-portrait'], [paysage, 'pv-tirage-paysage']] as const) {
    outil('pdftoppm', '-png', '-r', '60', '-f', '1', '-l', '1', chemin, join(DOSSIER_CAPTURES, nom));
  }
  const texte = outil('pdftotext', '-raw', portrait, '-');
  const graine = /Graine \(SHA-256\)\s+([0-9a-f]{64})/.exec(texte)?.[1];
  const date = /Date du tirage\s+(\d{2}\/\d{2}\/\d{4})/.exec(texte)?.[1];
  const numeros = /Numéros annoncés\s+(.+)/.exec(texte)?.[1]?.trim();
  const listes = [...texte.matchAll(/(?:^|\(ordre saisi\) )(\d+)\. (.+)$/gm)].map((m) => m[2]!.trim());
  const imprimes = [...texte.matchAll(/^Tour #(\d+) (.+?) (\d{2}\/\d{2}\/\d{4}) ([\d  ]+ FCFA)$/gm)].map((m) => [Number(m[1]), m[2]!, m[3]!]);
  expect([graine, numeros, listes]).toEqual([graineAffichee, '17 4 32', NOMS]);
  const recalcul = ordreRecalcule(['KOVALI-TIRAGE-1', GROUPE, date!, numeros!, ...listes]);
  expect(recalcul.graine).toBe(graine);
  expect(imprimes.map(([, nom]) => nom)).toEqual(recalcul.ordre);
  expect(imprimes.slice(0, 3).map(([, , d]) => d)).toEqual(['31/01/2027', '28/02/2027', '31/03/2027']);
  // What was written is what was printed.
  const parCode = new Map(tours.map((t) => [t.code_tour, t]));
  expect(imprimes.map(([n]) => [parCode.get(`Tour #${n}`)?.beneficiaire, parCode.get(`Tour #${n}`)?.date_levee])).toEqual(imprimes.map(([, nom, d]) => [nom, d]));
  await page.getByTestId('fermer-apercu').click();
  await dialogue.getByTestId('tirage-fermer').click();

  // The swap: turns 1 and 2 exchange their beneficiaries, each date staying with its turn.
  const [premier, second] = [recalcul.ordre[0]!, recalcul.ordre[1]!];
  const liste = page.getByTestId('liste-module3');
  await liste.getByRole('checkbox', { name: 'Sélectionner Tour #1', exact: true }).check();
  await liste.getByRole('checkbox', { name: 'Sélectionner Tour #2', exact: true }).check();
  await page.getByTestId('btn-echanger-tours').click();
  await expect(page.getByTestId('question-echange')).toContainText(`Tour #1 de ${premier} (levée du 31/01/2027)`);
  await expect(page.getByTestId('question-echange')).toContainText(`Tour #2 de ${second} (levée du 28/02/2027)`);
  await page.getByTestId('dialogue-echange').screenshot({ path: join(DOSSIER_CAPTURES, 'tirage-echange-1366.png') });
  await page.getByTestId('confirmer-echange').click();
  await expect(page.getByTestId('message-info-module')).toContainText(`Tours échangés : ${second} lève le 31/01/2027, ${premier} le 28/02/2027.`);
  const apres = new Map((await lireTable<Record<string, unknown>>(page, 'levees_rotatives')).map((t) => [t.code_tour, t]));
  expect([apres.get('Tour #1')?.beneficiaire, apres.get('Tour #1')?.date_levee, apres.get('Tour #1')?.statut]).toEqual([second, '31/01/2027', 'Échangée (accord mutuel)']);
  expect([apres.get('Tour #2')?.beneficiaire, apres.get('Tour #2')?.date_levee, apres.get('Tour #2')?.statut]).toEqual([premier, '28/02/2027', 'Échangée (accord mutuel)']);
  expect((await lireJournal(page)).filter((e) => e.action === 'ECHANGE_TOURS')).toHaveLength(1);
});

const MEMBRES = [
  ['Awa Mbemba', '+242 06 111 11 11'],
  ['Bintou Samba', '+242 06 222 22 22'],
  ['Céline Loemba', '+242 06 333 33 33'],
  ['Delphine Nganga', '+242 06 444 44 44'],
] as const;
const CINQ = [
  'MTN MoMo: Vous avez reçu 25 000 FCFA de 242061111111 le 14/12/2026 à 09:15. Réf: R0001. Nouveau solde: 80 000 FCFA.',
  'Airtel Money: recu 25000F de 06 222 22 22 Trans ID: R0002 14/12/2026',
  'You have received 10,000 XAF from 063333333. Transaction ID: R0003. 2026-12-14 10:00 MTN',
  'Orange Money depot 25.000 FCFA du 064444444 Ref. R0004 le 14/12/2026',
  'Wave: 5 000 F reçu de 069999999 ID: R0005 14/12/2026',
].join('\n\n');

test('five pasted payments make four receipts and one unmatched line; a second paste makes none; the members list counts them', async ({ page }) => {
  await ouvrirSession(page);
  await ecrireLignes(page, 'membres_tontine', MEMBRES.map(([nom_complet, telephone], i) => fiche(i + 1, { code_membre: `MEM-${i}`, nom_complet, telephone, role_membre: 'Membre cotisant (1 part)', statut: 'Actif — À jour' })));
  await ecrireLignes(page, 'cotisations_tontine', MEMBRES.map(([nom], i) => fiche(100 + i, { numero_recu: `REC-${i}`, date_seance: '07/12/2026', nom_membre: nom, nom_groupe: GROUPE, numero_tour: 'Semaine 10', quantite: 1, prix_unitaire: 25000, montant_total: 25000, montant_verse: 25000, reste_a_payer: 0, mode_paiement: 'Espèces (séance)', statut: 'Payée à temps' })));
  await ouvrirModule(page, 'module1');
  for (const passage of [1, 2]) {
    await page.getByTestId('btn-mobile-money').click();
    const d = page.getByTestId('dialogue-mobile-money');
    await d.getByTestId('momo-colle').fill(CINQ);
    await d.getByTestId('momo-lire').click();
    const lignes = d.getByTestId('momo-ligne');
    await expect(lignes).toHaveCount(5);
    if (passage === 1) {
      await expect(d.getByTestId('momo-message')).toHaveText('5 paiement(s) lu(s) : 4 à enregistrer, 1 sans membre reconnu, 0 déjà enregistré(s).');
      await expect(lignes.nth(4)).toHaveAttribute('data-etat', 'inconnu');
      await d.screenshot({ path: join(DOSSIER_CAPTURES, 'momo-dialogue-1366.png') });
      await d.getByTestId('momo-creer').click();
      await expect(page.getByTestId('message-info-module')).toContainText('4 reçu(s) créé(s) depuis Mobile Money, total 85 000 FCFA.');
    } else {
      await expect(d.getByTestId('momo-message')).toHaveText('5 paiement(s) lu(s) : 0 à enregistrer, 1 sans membre reconnu, 4 déjà enregistré(s).');
      await expect(d.getByTestId('momo-creer')).toBeDisabled();
      await expect(lignes.and(d.locator('[data-etat="deja"]'))).toHaveCount(4);
    }
    await d.getByTestId('momo-fermer').click();
  }
  const recus = (await lireTable<Record<string, unknown>>(page, 'cotisations_tontine')).filter((f) => String(f.observations).startsWith('Réf. Mobile Money : '));
  expect(recus.map((f) => [f.nom_membre, f.montant_verse, f.mode_paiement, f.statut]).sort()).toEqual([
    ['Awa Mbemba', 25000, 'MTN Mobile Money', 'Payée à temps'],
    ['Bintou Samba', 25000, 'Airtel Money', 'Payée à temps'],
    ['Céline Loemba', 10000, 'MTN Mobile Money', 'Paiement partiel'],
    ['Delphine Nganga', 25000, 'Orange Money', 'Payée à temps'],
  ]);
  // A receipt made from a payment prints like any other, its reference in its observations.
  await page.getByTestId('liste-module1').locator('tr', { hasText: 'MM-R0001' }).getByRole('button', { name: 'Ouvrir' }).click();
  await expect(page.getByTestId('fiche-module1')).toContainText('Réf. Mobile Money : R0001');
  const pdfRecus: [string, string][] = [];
  for (const orientation of ['portrait', 'landscape'] as const) {
    await page.getByTestId(`orientation-fiche-${orientation}`).click();
    const nom = `recu-momo-${orientation}`;
    pdfRecus.push([await pdfPar(page, `${nom}.pdf`, () => page.getByTestId('pdf-module1').click()), nom]);
  }
  for (const [chemin, nom] of pdfRecus) {
    const texte = outil('pdftotext', '-layout', chemin, '-');
    for (const attendu of ['MM-R0001', 'Awa Mbemba', 'Réf. Mobile Money : R0001', '25 000', 'MTN Mobile Money']) expect(texte, nom).toContain(attendu);
    outil('pdftoppm', '-png', '-r', '60', '-f', '1', '-l', '1', chemin, join(DOSSIER_CAPTURES, nom));
  }
  expect(outil('pdfinfo', pdfRecus[0]![0])).toMatch(/Page size:\s+595\.28 x 841\.89 pts/);
  expect(outil('pdfinfo', pdfRecus[1]![0])).toMatch(/Page size:\s+841\.89 x 595\.28 pts/);

  await page.getByTestId('nav-membres').click();
  const liste = page.getByTestId('liste-membres');
  await expect(liste).toBeVisible();
  // Céline's 10 000 of a 25 000 share leaves 15 000 owed: the list reads the new receipt at once.
  await expect(liste.locator('tr, li', { hasText: 'Céline Loemba' }).first()).toContainText('15 000');
});

/** The dialog fits the screen's width: nothing to scroll sideways on a phone. */
async function tientEnLargeur(page: Page, testId: string) {
  const d = page.getByTestId(testId);
  await expect(d).toBeVisible();
  const largeurs = await d.evaluate((e) => ({ contenu: e.scrollWidth, boite: e.clientWidth, fenetre: window.innerWidth, droite: e.getBoundingClientRect().right }));
  expect(largeurs.contenu, testId).toBeLessThanOrEqual(largeurs.boite + 1);
  expect(largeurs.droite, testId).toBeLessThanOrEqual(largeurs.fenetre + 1);
}

test.describe('téléphone 390 × 844', () => {
  test.use({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });

  for (const theme of ['clair', 'sombre'] as const) {
    test(`the draw and Mobile Money dialogs fit a phone (${theme})`, async ({ page }) => {
      await ouvrirSession(page);
      await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
      await page.reload();
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      await ecrireLignes(page, 'groupes_tontine', [
        fiche(1, { code_groupe: 'GRO-1', intitule_groupe: GROUPE, periodicite: 'Hebdomadaire (chaque semaine)', quantite: 4, prix_unitaire: 25000, montant_total: 100000, frais_secours: 500, statut: 'Cycle en cours' }),
      ]);
      await ecrireLignes(page, 'membres_tontine', MEMBRES.map(([nom_complet, telephone], i) => fiche(i + 1, { code_membre: `MEM-${i}`, nom_complet, telephone, role_membre: 'Membre cotisant (1 part)', statut: 'Actif — À jour' })));

      await ouvrirModule(page, 'module3');
      await outilsDeLaListe(page);
      await page.getByTestId('btn-tirage-tours').click();
      const tirage = page.getByTestId('dialogue-tirage');
      await tirage.getByTestId('tirage-groupe').selectOption({ label: GROUPE });
      await tirage.getByTestId('tirage-premiere-date').fill('02/01/2027');
      await tirage.getByTestId('tirage-numeros').fill('8 21');
      await tirage.getByTestId('tirage-tirer').click();
      await expect(tirage.getByTestId('tirage-graine')).toHaveText(/^[0-9a-f]{64}$/);
      await tientEnLargeur(page, 'dialogue-tirage');
      await tirage.screenshot({ path: join(DOSSIER_CAPTURES, `tirage-dialogue-telephone-${theme}.png`) });
      await tirage.getByTestId('tirage-enregistrer').scrollIntoViewIfNeeded();
      await expect(tirage.getByTestId('tirage-enregistrer')).toBeInViewport();
      await tirage.getByTestId('tirage-fermer').click();

      await ouvrirModule(page, 'module1');
      await outilsDeLaListe(page);
      await page.getByTestId('btn-mobile-money').click();
      const momo = page.getByTestId('dialogue-mobile-money');
      await momo.getByTestId('momo-colle').fill(CINQ);
      await momo.getByTestId('momo-lire').click();
      await expect(momo.getByTestId('momo-ligne')).toHaveCount(5);
      await tientEnLargeur(page, 'dialogue-mobile-money');
      await momo.screenshot({ path: join(DOSSIER_CAPTURES, `momo-dialogue-telephone-${theme}.png`) });
      await momo.getByTestId('momo-creer').scrollIntoViewIfNeeded();
      await expect(momo.getByTestId('momo-creer')).toBeInViewport();
    });
  }
});
