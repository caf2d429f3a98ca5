import { test, expect } from './fixtures';
import type { Page } from '@playwright/test';
import { lireTable } from './comptes-outils';
import { ouvrirModule, ouvrirSession } from './espace-outils';
import { DOSSIER_CAPTURES } from './constantes';

test.use({ viewport: { width: 1280, height: 900 } });

async function nouveauModule1(page: Page) {
  await ouvrirSession(page);
  await ouvrirModule(page, 'module1');
  await page.getByTestId('ajouter-module1').click();
}

test.describe('formulaire de saisie', () => {
  test('messages de la vérification avec les libellés complets ; rien n’est écrit', async ({ page }) => {
    await nouveauModule1(page);
    await page.getByTestId('champ-date_seance').fill('');
    await page.getByTestId('champ-quantite').fill('-2');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(page.getByTestId('erreur-date-date_seance')).toHaveText('La date est obligatoire (format JJ/MM/AAAA).');
    await page.getByTestId('champ-date_seance').fill('15/11/2026');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(page.getByTestId('erreur-date-date_seance')).toBeHidden();
    await expect(page.getByTestId('erreur-quantite')).toHaveText('Le champ « Nb parts » ne peut pas être négatif.');
    await expect(page.getByTestId('erreur-nom_membre')).toHaveText('Le champ « Membre cotisant » est obligatoire.');
    await expect(page.getByTestId('champ-quantite')).toHaveAttribute('aria-invalid', 'true');
    expect(await lireTable(page, 'cotisations_tontine')).toEqual([]);
  });

  test('saisie de dates : masque, contrôles progressifs et complets', async ({ page }) => {
    await nouveauModule1(page);
    const date = page.getByTestId('champ-date_echeance');
    const erreur = page.getByTestId('erreur-date-date_echeance');
    await expect(date).toHaveAttribute('data-date-fr', '');
    const cas: [string, string, string | null][] = [
      ['20112026', '20/11/2026', null],
      ['32', '32', 'Le jour doit être compris entre 01 et 31.'],
      ['1213', '12/13', 'Le mois doit être compris entre 01 et 12.'],
      ['31042026', '31/04/2026', "La date 31/04/2026 n'existe pas dans le calendrier."],
      ['29022028', '29/02/2028', null],
      ['29022027', '29/02/2027', "La date 29/02/2027 n'existe pas dans le calendrier."],
      ['01011899', '01/01/1899', "L'année doit être comprise entre 1900 et 2100."],
      ['20-11-2026', '20/11/2026', null],
      ['2011', '20/11', null], // unfinished: no error yet
    ];
    for (const [frappe, affiche, message] of cas) {
      await date.fill('');
      await date.pressSequentially(frappe);
      await expect(date).toHaveValue(affiche);
      if (message) await expect(erreur).toHaveText(message);
      else await expect(erreur).toBeHidden();
    }
    // Leaving an unfinished date gives the full check's message.
    await date.blur();
    await expect(erreur).toHaveText('Format attendu : JJ/MM/AAAA (ex. 20/11/2026).');
    // A pasted ISO date is turned around.
    await date.fill('2026-11-20');
    await expect(date).toHaveValue('20/11/2026');
    // Leaving an empty required date.
    await date.fill('');
    await date.blur();
    await expect(erreur).toHaveText('La date est obligatoire (format JJ/MM/AAAA).');
    // Double click selects the segment under the caret.
    await date.fill('20/11/2026');
    await date.dblclick({ position: { x: 12, y: 10 } });
    expect(await date.evaluate((el: HTMLInputElement) => [el.selectionStart, el.selectionEnd])).toEqual([0, 2]);
  });

  test('calendrier : ±10 ans bornés, lundi en tête, jour choisi, Échap, Aujourd’hui, retour', async ({ page }) => {
    await nouveauModule1(page);
    const date = page.getByTestId('champ-date_echeance');
    await date.fill('15/03/2045');
    await page.getByTestId('calendrier-date_echeance').click();
    const panneau = page.getByTestId('calendrier-popover-date_echeance');
    await expect(panneau).toHaveAttribute('aria-label', 'Calendrier Prochaine séance');
    await expect(page.getByTestId('cal-annee-date_echeance')).toHaveValue('2045');
    await expect(page.getByTestId('cal-mois-date_echeance')).toHaveValue('3');
    await page.getByTestId('cal-decennie-plus-date_echeance').click();
    await expect(page.getByTestId('cal-annee-date_echeance')).toHaveValue('2050');
    await page.getByTestId('cal-annee-date_echeance').selectOption('1925');
    await page.getByTestId('cal-decennie-moins-date_echeance').click();
    await expect(page.getByTestId('cal-annee-date_echeance')).toHaveValue('1920');
    await page.getByTestId('cal-annee-date_echeance').selectOption('2026');
    await page.getByTestId('cal-mois-date_echeance').selectOption('6'); // June 2026 starts on a Monday
    await expect(panneau.locator('.kovali-cal-grille > *').nth(7)).toHaveText('1');
    await page.getByTestId('cal-mois-date_echeance').selectOption('11'); // November 2026 starts on a Sunday
    await expect(panneau.locator('.kovali-cal-grille > *').nth(13)).toHaveText('1');
    await panneau.getByRole('button', { name: '28', exact: true }).click();
    await expect(panneau).toBeHidden();
    await expect(date).toHaveValue('28/11/2026');

    await page.getByTestId('calendrier-date_echeance').click();
    await expect(panneau.getByRole('button', { name: '28', exact: true })).toHaveAttribute('aria-pressed', 'true');
    await page.keyboard.press('Escape');
    await expect(panneau).toBeHidden();
    await expect(page.getByTestId('module-module1')).toBeVisible(); // Escape went no further

    await page.getByTestId('calendrier-date_echeance').click();
    await page.getByTestId('champ-nom_membre').click(); // a press outside
    await expect(panneau).toBeHidden();

    await page.getByTestId('calendrier-date_echeance').click();
    await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
    await expect(panneau).toBeHidden();
    await expect(page.getByTestId('champ-date_echeance')).toBeVisible(); // the back action only closed the panel

    await date.fill('');
    await page.getByTestId('calendrier-date_echeance').click();
    await panneau.getByRole('button', { name: "Aujourd'hui" }).click();
    const aujourdhui = await page.evaluate(() => {
      const d = new Date();
      return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
    });
    await expect(date).toHaveValue(aujourdhui);
    await expect(page.getByTestId('erreur-date-date_echeance')).toBeHidden();
  });

  test('brouillon : un nouveau formulaire abandonné revient avec ses valeurs, référence comprise', async ({ page }) => {
    await nouveauModule1(page);
    const reference = await page.getByTestId('champ-numero_recu').inputValue();
    expect(reference).toMatch(/^REC-\d{4}-\d{4}$/);
    await page.getByTestId('champ-nom_membre').fill('Maman Brouillon');
    await page.getByTestId('champ-quantite').fill('3');
    await page.getByTestId('btn-fermer-vue-module').click();
    await page.getByTestId('btn-abandonner-saisie').click();
    await expect(page.getByTestId('liste-module1').or(page.getByText('Créer le premier élément'))).toBeVisible();
    const brouillon = await page.evaluate(() => localStorage.getItem('kovali-draft-module1-op'));
    expect(JSON.parse(brouillon ?? '{}')).toMatchObject({ nom_membre: 'Maman Brouillon', quantite: 3, numero_recu: reference });

    await page.getByTestId('ajouter-module1').click();
    await expect(page.getByTestId('champ-nom_membre')).toHaveValue('Maman Brouillon');
    await expect(page.getByTestId('champ-quantite')).toHaveValue('3');
    await expect(page.getByTestId('champ-numero_recu')).toHaveValue(reference);
    // A draft opens clean: leaving asks nothing.
    await page.getByTestId('btn-fermer-vue-module').click();
    await expect(page.getByTestId('modal-protection-saisie')).toBeHidden();

    // A successful save of a new record removes the draft.
    await page.getByTestId('ajouter-module1').click();
    await page.getByTestId('champ-numero_tour').fill('T1');
    await page.getByTestId('champ-prix_unitaire').fill('1000');
    await page.getByTestId('champ-montant_verse').fill('3000');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(page.getByTestId('message-info-module')).toContainText('Enregistrement créé avec succès.');
    expect(await page.evaluate(() => localStorage.getItem('kovali-draft-module1-op'))).toBeNull();
  });
});

/** Whether the field is in the window, below the header and the workspace's bar (both sticky at the top). */
async function sousLesBarres(page: Page, cle: string): Promise<boolean> {
  const barre = await page.getByTestId('barre-contextuelle-module').boundingBox();
  const champ = await page.locator('.kovali-form-champ').filter({ has: page.getByTestId(`champ-${cle}`) }).boundingBox();
  const hauteur = page.viewportSize()?.height ?? 0;
  return champ !== null && barre !== null && champ.y >= barre.y + barre.height && champ.y + champ.height <= hauteur;
}

/** Fills a contribution of 2 parts × 25 000 with 40 000 paid, marked paid on time. */
async function remplirContradiction(page: Page) {
  await page.getByTestId('champ-nom_membre').fill('Maman Contradiction');
  await page.getByTestId('champ-numero_tour').fill('Semaine 10');
  await page.getByTestId('champ-quantite').fill('2');
  await page.getByTestId('champ-prix_unitaire').fill('25000');
  await page.getByTestId('champ-montant_verse').fill('40000');
  await page.getByTestId('champ-statut').selectOption('Payée à temps');
}

test.describe('formulaire : ce que la trésorière rencontre la première heure', () => {
  test('un état que les montants contredisent n’est enregistré qu’après un choix explicite', async ({ page }) => {
    await nouveauModule1(page);
    await remplirContradiction(page);
    await expect(page.getByTestId('incoherence-statut')).toContainText(
      "Il reste 10 000 FCFA à régler : l'état « Payée à temps » ne correspond pas aux montants. État cohérent : « Paiement partiel ».",
    );
    await page.getByTestId('bouton-enregistrer').click();
    const dialogue = page.getByRole('alertdialog', { name: 'État et montants en désaccord' });
    await expect(dialogue).toBeVisible();
    await dialogue.getByTestId('btn-revenir-formulaire').click();
    await expect(dialogue).toBeHidden();
    expect(await lireTable(page, 'cotisations_tontine')).toEqual([]);

    await page.getByTestId('bouton-enregistrer').click();
    await dialogue.getByTestId('btn-enregistrer-statut-propose').click();
    await expect(page.getByTestId('message-info-module')).toContainText('Enregistrement créé avec succès.');
    expect(await lireTable(page, 'cotisations_tontine')).toEqual([
      expect.objectContaining({ nom_membre: 'Maman Contradiction', statut: 'Paiement partiel', reste_a_payer: 10000 }),
    ]);
  });

  test('une seule sortie ; le premier champ en erreur sous les barres ; l’erreur part dès la correction', async ({ page }) => {
    await page.setViewportSize({ width: 390, height: 844 });
    await nouveauModule1(page);
    const formulaire = page.getByTestId('formulaire-module1');
    const sorties = page.getByTestId('module-module1').getByRole('button', { name: /^(Annuler|← Retour|Retour à la liste|Fermer)$/ });
    await expect(sorties).toHaveCount(1);
    await expect(formulaire.getByRole('button', { name: 'Annuler' })).toBeVisible();

    await page.getByTestId('champ-montant_verse').fill('1000');
    await page.getByTestId('bouton-enregistrer').click();
    const nom = page.getByTestId('champ-nom_membre');
    await expect(nom).toBeFocused();
    await expect(page.getByTestId('erreur-nom_membre')).toBeVisible();
    await expect.poll(() => sousLesBarres(page, 'nom_membre')).toBe(true);
    await nom.fill('Maman Corrigée');
    await expect(page.getByTestId('erreur-nom_membre')).toBeHidden();
    await expect(page.getByTestId('erreur-numero_tour')).toBeVisible();
  });

  test('« Prochaine séance » suit la date de séance au rythme du groupe', async ({ page }) => {
    await nouveauModule1(page);
    await page.getByTestId('champ-date_seance').fill('28112026');
    await expect(page.getByTestId('champ-date_echeance')).toHaveValue('05/12/2026');
  });

  for (const taille of [{ nom: 'bureau', width: 1366, height: 768 }, { nom: 'telephone', width: 390, height: 844 }] as const) {
    for (const theme of ['clair', 'sombre'] as const) {
      test(`captures du formulaire ${taille.nom} ${theme}`, async ({ page }) => {
        await page.setViewportSize({ width: taille.width, height: taille.height });
        await ouvrirSession(page);
        await page.evaluate((t) => localStorage.setItem('kovali-theme', t), theme);
        await page.reload();
        await expect(page.locator('html')).toHaveAttribute('data-theme', theme);
        await ouvrirModule(page, 'module1');
        await page.getByTestId('ajouter-module1').click();
        await remplirContradiction(page);
        await page.getByTestId('champ-nom_membre').fill('Ma');
        const fichier = (ecran: string) => `${DOSSIER_CAPTURES}/formulaire-${ecran}-${taille.nom}-${theme}.png`;
        await page.getByTestId('incoherence-statut').scrollIntoViewIfNeeded();
        await page.screenshot({ path: fichier('incoherence') });
        await page.getByTestId('bouton-enregistrer').click();
        await expect(page.getByTestId('modal-incoherence-statut')).toBeVisible();
        await page.screenshot({ path: fichier('confirmation') });
        await page.getByTestId('btn-revenir-formulaire').click();
        await page.getByTestId('champ-nom_membre').fill('');
        await page.getByTestId('champ-numero_tour').fill('');
        await page.getByTestId('bouton-enregistrer').click();
        await expect(page.getByTestId('champ-nom_membre')).toBeFocused();
        await expect.poll(() => sousLesBarres(page, 'nom_membre')).toBe(true);
        await page.screenshot({ path: fichier('erreur') });
      });
    }
  }
});
