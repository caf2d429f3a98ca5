// Training and help through the real shell: evaluations, the certificate PDF read back with poppler,
// the diploma, training mode in the workspace, the help pages; pictures and axe on the three screens.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import AxeBuilder from '@axe-core/playwright';
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { lireJournal } from './comptes-outils';
import { DOSSIER_CAPTURES, fichierDuMessage } from './constantes';
import { attendreEnVue } from './vue-outils';
import { chargerExemples, ouvrirModule, ouvrirSession, premierVisible, remplirCotisation } from './espace-outils';
import { CATALOGUE } from '../interface/catalogue';
import { libellesChampsAide, questionsQuiz } from '../interface/formation';

// The certificate loads the PDF generator and its fonts: slow on a loaded machine.
test.describe.configure({ timeout: 180_000 });

const DOSSIER_PDF = 'build/e2e-formation';
mkdirSync(DOSSIER_PDF, { recursive: true });
mkdirSync(DOSSIER_CAPTURES, { recursive: true });

const APPRENANTE = 'Maman Trésorière';
const outil = (cmd: string, ...args: string[]) => execFileSync(cmd, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
const module1 = CATALOGUE[0]!;
const messageFormation = (page: Page) => page.getByTestId('message-formation');

async function allerA(page: Page, cible: 'formation' | 'aide' | 'accueil') {
  const lateral = page.getByTestId(`nav-${cible}`);
  if ((await premierVisible(lateral, page.getByTestId('bouton-menu-mobile'))) === lateral) await lateral.click();
  else {
    await page.getByTestId('bouton-menu-mobile').click();
    await page.getByTestId('drawer-modules').getByTestId(`nav-${cible}`).click();
  }
  await page.getByTestId(cible === 'accueil' ? 'accueil' : `ecran-${cible}`).waitFor();
}

/** Answers a module's evaluation with `bonnes` right answers (the first ones) and submits it. */
async function evaluer(page: Page, id: string, bonnes: number, repondues = 5) {
  const module = CATALOGUE.find((m) => m.id === id)!;
  await page.getByTestId(`evaluer-${id}`).click();
  const quiz = page.getByTestId('quiz-formation');
  await expect(quiz).toContainText(`Évaluation vérifiée — ${module.nom} (notée sur 20)`);
  for (const [i, q] of questionsQuiz(module).slice(0, repondues).entries()) {
    const choix = i < bonnes ? q.bonneIndex : (q.bonneIndex + 1) % 3;
    await quiz.getByTestId(`question-${q.id}`).getByRole('radio', { name: q.options[choix], exact: true }).check();
  }
  await page.getByTestId('soumettre-quiz-formation').click();
}

test.describe('formation', () => {
  test.use({ viewport: { width: 1366, height: 900 } });

  test('module1 réussi à 16/20 : certificat, PDF officiel lu par poppler', async ({ page }) => {
    await ouvrirSession(page);
    await allerA(page, 'formation');
    await expect(page.getByTestId('progression-formation')).toHaveText(
      `Apprenant : ${APPRENANTE} · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).`,
    );
    await expect(page.getByTestId('badge-formation-module1')).toHaveText('À commencer');
    await expect(page.getByTestId('note-module1')).toHaveText('À évaluer');

    // Four answers of five: refused, the form stays with its answers.
    await evaluer(page, 'module1', 4, 4);
    await expect(messageFormation(page)).toHaveText(/^Répondez à l'ensemble des 5 questions avant de valider votre évaluation\./);
    await expect(page.getByTestId('quiz-formation')).toBeVisible();
    await page.getByRole('button', { name: 'Annuler' }).click();
    await expect(page.getByTestId('quiz-formation')).toHaveCount(0);

    await evaluer(page, 'module1', 3);
    await expect(messageFormation(page)).toContainText('Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
    // The grade is in sight, not the page's end the closed form left.
    await attendreEnVue(messageFormation(page));
    await expect(page.getByTestId('badge-formation-module1')).toHaveText('À reprendre');
    await expect(page.getByTestId('certificat-module1')).toHaveCount(0);
    // The correction names the two wrong answers, the right ones and why; the three right ones say so.
    const [, , , q4, q5] = questionsQuiz(module1);
    const correction = page.getByTestId('correction-quiz');
    await expect(correction).toContainText('2 réponse(s) fausse(s) sur 5');
    await expect(correction.getByTestId('correction-q1')).toContainText('Question 1/5 — juste');
    await expect(correction.getByTestId('correction-q4')).toContainText('Question 4/5 — fausse');
    await expect(correction.getByTestId('correction-q4')).toContainText(`Votre réponse : ${q4!.options[(q4!.bonneIndex + 1) % 3]}`);
    await expect(correction.getByTestId('correction-q4')).toContainText(`Bonne réponse : ${q4!.options[q4!.bonneIndex]}`);
    await expect(correction.getByTestId('correction-q5')).toContainText(`Pourquoi : ${q5!.explication}`);
    await correction.getByTestId('fermer-correction-quiz').click();
    await expect(correction).toHaveCount(0);

    await evaluer(page, 'module1', 4);
    await expect(messageFormation(page)).toContainText(
      `Évaluation réussie pour « ${module1.nom} » : 16/20 (4/5 bonnes réponses). Certificat officiel débloqué !`,
    );
    await expect(page.getByTestId('quiz-formation')).toHaveCount(0);
    await expect(page.getByTestId('badge-formation-module1')).toHaveText('Réussi');
    await expect(page.getByTestId('note-module1')).toHaveText('16/20');
    await expect(page.getByTestId('progression-formation')).toContainText('1 module(s) réussi(s) sur 5');

    await page.getByTestId('certificat-module1').click();
    const fenetre = page.getByRole('dialog', { name: 'Titre officiel KOVALI' });
    await expect(fenetre.getByRole('heading', { name: 'Certificat de réussite KOVALI' })).toBeVisible();
    const apercu = fenetre.getByTestId('apercu-titre');
    await expect(apercu).toContainText('CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE');
    await expect(apercu).toContainText(`KOVALI certifie que ${APPRENANTE} a réussi le module « ${module1.nom} » de KOVALI Moziba Pro avec la note vérifiée de 16/20.`);
    const reference = /Réf\. : (CERT-MZB-MODULE1-\d{4})/.exec(await apercu.innerText())?.[1];
    expect(reference).toBeTruthy();

    await fenetre.getByTestId('telecharger-titre-pdf').click();
    const message = fenetre.getByTestId('message-formation');
    await expect(message).toContainText(/enregistré dans le dossier |téléchargé\./, { timeout: 120_000 });
    const texte = (await message.innerText()).split('\n')[0]!.trim();
    const chemin = fichierDuMessage(texte);
    expect(chemin && existsSync(chemin)).toBeTruthy();
    expect(chemin).toMatch(new RegExp(`Certificat-KOVALI-${reference}\\.pdf$`));
    const pdf = join(DOSSIER_PDF, 'certificat-module1.pdf');
    writeFileSync(pdf, readFileSync(chemin!));
    const plat = outil('pdftotext', pdf, '-').replace(/\s+/g, ' ');
    expect(plat).toContain(APPRENANTE);
    expect(plat).toContain(module1.nom);
    expect(plat).toContain('16/20');
    expect(plat).toContain(reference!);
    const polices = outil('pdffonts', pdf);
    expect(polices).toMatch(/Roboto-Regular\s.*\syes\s/);
    expect(polices).toMatch(/Roboto-Medium\s.*\syes\s/);
    expect(polices).not.toMatch(/\sno\s+no\s+no\s/);

    await fenetre.getByRole('button', { name: 'Fermer', exact: true }).click();
    await expect(fenetre).toHaveCount(0);
    await expect(page.getByTestId('certificat-module1')).toBeFocused();
  });

  test('les cinq modules réussis donnent le diplôme, une référence neuve à chaque ouverture', async ({ page }) => {
    await ouvrirSession(page);
    await allerA(page, 'formation');
    for (const m of CATALOGUE) {
      await expect(page.getByTestId('carte-diplome')).toHaveCount(0);
      await evaluer(page, m.id, 5);
      await expect(page.getByTestId(`badge-formation-${m.id}`)).toHaveText('Réussi');
    }
    await expect(page.getByTestId('progression-formation')).toContainText('5 module(s) réussi(s) sur 5');
    const carte = page.getByTestId('carte-diplome');
    await expect(carte).toContainText('Diplôme officiel KOVALI de fin de formation acquis');
    await expect(carte).toContainText('Tous les 5 modules ont atteint le seuil de 14/20.');

    const references: string[] = [];
    for (let i = 0; i < 2; i++) {
      await carte.getByRole('button', { name: 'Ouvrir le diplôme officiel KOVALI' }).click();
      const fenetre = page.getByRole('dialog', { name: 'Titre officiel KOVALI' });
      await expect(fenetre.getByRole('heading', { name: 'Diplôme officiel KOVALI' })).toBeVisible();
      await expect(fenetre).toContainText('DIPLÔME OFFICIEL KOVALI DE FIN DE FORMATION');
      await expect(fenetre).toContainText(`KOVALI certifie que ${APPRENANTE} a réussi l'intégralité des 5 modules de formation à l'utilisation de KOVALI Moziba Pro.`);
      references.push(/Réf\. : (DIPL-MZB-\d{4})/.exec(await fenetre.innerText())?.[1] ?? '');
      // Escape closes it, and so does the back action, which then stays on the screen.
      if (i === 0) await page.keyboard.press('Escape');
      else await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
      await expect(fenetre).toHaveCount(0);
      await expect(page.getByTestId('ecran-formation')).toBeVisible();
      await page.waitForTimeout(15); // the reference reads the clock's last four digits
    }
    expect(references[0]).toMatch(/^DIPL-MZB-\d{4}$/);
    expect(references[1]).toMatch(/^DIPL-MZB-\d{4}$/);
    expect(references[1]).not.toBe(references[0]);
  });

  test('mode formation : fiche d’entraînement isolée des comptes, du journal et des données réelles ; un rechargement l’éteint', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    const journalAvant = await lireJournal(page);
    await allerA(page, 'formation');
    await expect(page.getByTestId('pratiques-module1')).toHaveText('0');

    await page.getByTestId('entrainer-module1').click();
    await expect(page.getByTestId('module-module1')).toBeVisible();
    const banniere = page.getByText('Mode formation — Données fictives isolées');
    await expect(banniere).toBeVisible();
    await expect(page.getByText(`Aucun élément enregistré dans ${module1.nom}.`)).toBeVisible();

    await page.getByTestId('ajouter-module1').click();
    // Already training: the form does not offer to start it.
    await expect(page.getByRole('button', { name: "S'entraîner sur ce formulaire" })).toHaveCount(0);
    await remplirCotisation(page, { nom: 'Élève Essai', tour: 'T1', prix: '1000', verse: '1000' });
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(1);
    await expect(page.getByTestId('liste-module1')).toContainText('Élève Essai');
    // The search only looks among practice records.
    await page.getByTestId('recherche-module1').fill('Ngalula');
    await expect(page.getByText('Aucun résultat ne correspond à votre recherche ou à vos filtres.')).toBeVisible();
    await page.getByTestId('recherche-module1').fill('');

    expect(await lireJournal(page)).toEqual(journalAvant);
    await allerA(page, 'accueil');
    await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
    await allerA(page, 'formation');
    await expect(page.getByTestId('pratiques-module1')).toHaveText('1');

    await page.getByRole('button', { name: 'Revenir au mode opérationnel' }).click();
    await expect(banniere).toHaveCount(0);
    await ouvrirModule(page, 'module1');
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(3);
    await expect(page.getByTestId('liste-module1')).not.toContainText('Élève Essai');

    // Back in training from the workspace's own form, then a reload: training is off again.
    await page.getByTestId('ajouter-module1').click();
    await page.getByRole('button', { name: "S'entraîner sur ce formulaire" }).click();
    await expect(banniere).toBeVisible();
    await expect(page.getByTestId('liste-module1')).toContainText('Élève Essai');
    await page.reload();
    await page.getByTestId('accueil').waitFor();
    await expect(banniere).toHaveCount(0);
    await ouvrirModule(page, 'module1');
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(3);
  });

  test('aide : une page par module avec ses champs obligatoires, « Ouvrir » ouvre le module', async ({ page }) => {
    await ouvrirSession(page);
    await allerA(page, 'aide');
    await expect(page.getByTestId('onglet-aide-prise-en-main')).toHaveAttribute('aria-pressed', 'true');
    await expect(page.getByTestId('aide-prise-en-main')).toContainText('1. Travail 100 % hors ligne et données locales');
    await expect(page.getByTestId('aide-prise-en-main')).toContainText('2. Sauvegardes chiffrées et sécurité');
    for (const m of CATALOGUE) {
      await page.getByTestId(`onglet-aide-${m.id}`).click();
      const pageAide = page.getByTestId(`aide-${m.id}`);
      await expect(pageAide.getByRole('heading', { name: `Module : ${m.nom}` })).toBeVisible();
      await expect(pageAide).toContainText(`Renseignez les champs obligatoires : ${libellesChampsAide(m).join(', ')}.`);
      await expect(pageAide.locator('ol > li')).toHaveCount(4);
      await pageAide.getByRole('button', { name: `Ouvrir ${m.nom}` }).click();
      await expect(page.getByTestId(`module-${m.id}`)).toBeVisible();
      await allerA(page, 'aide');
    }
    await page.getByRole('button', { name: 'Ouvrir la Formation' }).click();
    await expect(page.getByTestId('ecran-formation')).toBeVisible();
  });
});

const TAILLES = [
  { nom: 'bureau', width: 1366, height: 768 },
  { nom: 'telephone', width: 390, height: 844 },
] as const;

async function sansViolationGrave(page: Page, ecran: string) {
  const analyse = await new AxeBuilder({ page }).analyze();
  const graves = analyse.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  expect(graves.map((v) => `${ecran} : ${v.id} — ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)).toEqual([]);
}

for (const taille of TAILLES) {
  for (const theme of ['clair', 'sombre'] as const) {
    test(`captures et axe ${taille.nom} ${theme}`, async ({ page }) => {
      await page.setViewportSize({ width: taille.width, height: taille.height });
      await ouvrirSession(page);
      await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
      await page.reload();
      await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
      const fichier = (ecran: string) => `${DOSSIER_CAPTURES}/formation-${ecran}-${taille.nom}-${theme}.png`;

      await allerA(page, 'formation');
      await evaluer(page, 'module1', 4);
      await expect(page.getByTestId('badge-formation-module1')).toHaveText('Réussi');
      await evaluer(page, 'module2', 3);
      await expect(page.getByTestId('badge-formation-module2')).toHaveText('À reprendre');
      await page.getByTestId('correction-quiz').scrollIntoViewIfNeeded();
      await page.screenshot({ path: fichier('correction') });
      await page.getByTestId('evaluer-module3').click();
      await page.getByTestId('quiz-formation').getByRole('radio').first().check();
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: fichier('ecran'), fullPage: true });
      await sansViolationGrave(page, 'formation');

      await page.getByRole('button', { name: 'Annuler' }).click();
      await page.getByTestId('certificat-module1').click();
      const fenetre = page.getByRole('dialog', { name: 'Titre officiel KOVALI' });
      await expect(fenetre).toBeVisible();
      await page.screenshot({ path: fichier('titre') });
      await sansViolationGrave(page, 'titre');
      await fenetre.getByRole('button', { name: 'Fermer', exact: true }).click();

      await allerA(page, 'aide');
      await page.getByTestId('onglet-aide-module1').click();
      await page.screenshot({ path: fichier('aide'), fullPage: true });
      await sansViolationGrave(page, 'aide');
    });
  }
}
