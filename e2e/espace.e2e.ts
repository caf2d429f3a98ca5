import { test, expect } from './fixtures';
import { ecrireLignes, forcerEchecLecture, lireJournal, lireTable } from './comptes-outils';
import { chargerExemples, colonne, fiche, ouvrirModule, ouvrirSession, remplirCotisation } from './espace-outils';
import { capterLiens } from './liens-outils';
import { DOSSIER_CAPTURES } from './constantes';

test.use({ viewport: { width: 1366, height: 900 } });

const message = (page: import('@playwright/test').Page) => page.getByTestId('message-info-module');

test.describe('espace de travail — bureau', () => {
  test('créer, modifier (version 2), supprimer par la confirmation', async ({ page }) => {
    await ouvrirSession(page);
    await ouvrirModule(page, 'module1');
    await expect(page.getByText('Aucun élément enregistré dans Encaissements des cotisations hebdomadaires, reçus, retards et pénalités.')).toBeVisible();

    await page.getByRole('button', { name: 'Ajouter Cotisation' }).click();
    await expect(page.getByTestId('barre-contextuelle-module')).toContainText('Nouveau · Cotisation');
    await page.getByTestId('champ-nom_membre').fill('Maman Ngalula (Vivres)');
    await page.getByTestId('champ-nom_groupe').selectOption('Tontine Solidarité Quartier');
    await page.getByTestId('champ-numero_tour').fill('Semaine 09 / 12');
    await page.getByTestId('champ-quantite').fill('2');
    await page.getByTestId('champ-prix_unitaire').fill('25 000');
    await page.getByTestId('champ-montant_verse').fill('30000');
    await expect(page.getByTestId('champ-montant_total')).toHaveValue('50 000 FCFA');
    await expect(page.getByTestId('champ-reste_a_payer')).toHaveValue('20 000 FCFA');
    await page.getByTestId('champ-statut').selectOption('Paiement partiel');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(message(page)).toContainText('Enregistrement créé avec succès.');
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(1);
    await expect(page.getByText('1 élément', { exact: true })).toBeVisible();
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/espace-liste-bureau.png`, fullPage: true });

    await page.getByTestId('modifier-ligne-module1').click();
    await expect(page.getByRole('heading', { name: 'Modifier — Cotisation' })).toBeVisible();
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/espace-formulaire-bureau.png`, fullPage: true });
    // Replacing a formatted amount replaces it, it does not append to it.
    await page.getByTestId('champ-montant_verse').fill('50000');
    await expect(page.getByTestId('champ-reste_a_payer')).toHaveValue('0 FCFA');
    await page.getByTestId('champ-montant_verse').press('Tab');
    await expect(page.getByTestId('champ-montant_verse')).toHaveValue('50 000');
    await page.getByTestId('champ-statut').selectOption('Payée à temps');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(message(page)).toContainText('Modifications enregistrées.');

    await page.getByTestId('action-ouvrir-module1').click();
    const fiche = page.getByTestId('fiche-module1');
    await expect(fiche).toContainText('Version 2');
    await expect(fiche).toContainText('Reste / Retard (FCFA)');
    await expect(fiche.getByText('0 FCFA', { exact: true })).toBeVisible();
    await expect(fiche.getByText('50 000 FCFA', { exact: true })).toHaveCount(2);
    await page.screenshot({ path: `${DOSSIER_CAPTURES}/espace-fiche-bureau.png`, fullPage: true });

    await page.getByTestId('supprimer-fiche-module1').click();
    const dialogue = page.getByRole('alertdialog', { name: 'Confirmer la suppression' });
    await expect(dialogue).toContainText(
      "Voulez-vous supprimer définitivement cette fiche (Cotisation) ? Cette opération est enregistrée dans le journal d'audit SHA-256.",
    );
    await dialogue.getByRole('button', { name: 'Annuler' }).click();
    await expect(fiche).toBeVisible();
    await page.getByTestId('supprimer-fiche-module1').click();
    await page.getByTestId('confirmer-suppression').click();
    await expect(message(page)).toContainText('1 élément(s) supprimé(s). Vous pouvez annuler pendant quelques secondes.');
    await expect(page.getByText('Créer le premier élément')).toBeVisible();
    expect(await lireTable(page, 'cotisations_tontine')).toEqual([]);
    const actions = (await lireJournal(page)).map((e) => `${e.action} ${e.details}`);
    expect(actions).toEqual(expect.arrayContaining(['CREATION version=1', 'MODIFICATION version=2', 'SUPPRESSION_GROUPEE nb=1']));
  });

  test('trois choisis, recherche sur trois autres : case d’en-tête cochée, "Supprimer (3)" supprime les choisis', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module1');
    // Three more records so that a search lists three others.
    for (const nom of ['Zita A', 'Zita B', 'Zita C']) {
      await page.getByTestId('ajouter-module1').click();
      await page.getByTestId('champ-nom_membre').fill(nom);
      await page.getByTestId('champ-numero_tour').fill('T1');
      await page.getByTestId('champ-quantite').fill('1');
      await page.getByTestId('champ-prix_unitaire').fill('1000');
      await page.getByTestId('champ-montant_verse').fill('1000');
      await page.getByTestId('bouton-enregistrer').click();
      await expect(message(page)).toContainText('Enregistrement créé avec succès.');
    }
    await page.getByTestId('recherche-module1').fill('mzb-cot');
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(3);
    await page.getByLabel('Tout sélectionner').check();
    await page.getByTestId('recherche-module1').fill('ZITA');
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(3);
    await expect(page.getByLabel('Tout sélectionner')).toBeChecked();
    await page.getByRole('button', { name: 'Supprimer (3)' }).click();
    await expect(page.getByRole('alertdialog').locator('strong')).toHaveText('3 élément(s) sélectionné(s)');
    await page.getByTestId('confirmer-suppression').click();
    await expect(message(page)).toContainText('3 élément(s) supprimé(s). Vous pouvez annuler pendant quelques secondes.');
    const restants = (await lireTable<{ nom_membre: string }>(page, 'cotisations_tontine')).map((f) => f.nom_membre).sort();
    expect(restants).toEqual(['Zita A', 'Zita B', 'Zita C']);
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(3);
  });

  test('tri : dates en AAAA-MM-JJ, parts en nombres ; indicateurs et exemples', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module3');
    // Examples only: their indicators count, and the header says so.
    await expect(page.getByText('3 éléments (exemples)')).toBeVisible();
    await expect(page.locator('.kovali-kpi-grid')).toContainText('1 600 000 FCFA');
    await expect(page.locator('.kovali-kpi-grid')).toContainText('500 000 FCFA');
    // Default sort of module3: date ascending, 28/11 < 02/12 < 05/12.
    expect(await colonne(page, 'module3', 2)).toEqual(['28/11/2026', '02/12/2026', '05/12/2026']);

    await ouvrirModule(page, 'module1');
    await page.getByTestId('ajouter-module1').click();
    await remplirCotisation(page, { date: '05122026', nom: 'Réelle', tour: 'T1', prix: '7000', verse: '0' });
    await expect(message(page)).toContainText('Enregistrement créé avec succès.');
    // One real record: examples stay listed with their badge but leave the indicators.
    await expect(page.getByText('4 éléments', { exact: true })).toBeVisible();
    await expect(page.locator('.kovali-kpi').first()).toContainText('7 000 FCFA');
    await expect(page.locator('.kovali-badge-exemple')).toHaveCount(3);

    const entete = page.getByRole('button', { name: /^Date séance/ });
    await entete.click(); // was the sorted column (desc): now asc
    await expect(entete).toHaveText('Date séance [A-Z]');
    expect(await colonne(page, 'module1', 2)).toEqual(['27/11/2026', '28/11/2026', '28/11/2026', '05/12/2026']);
    await entete.click();
    await expect(entete).toHaveText('Date séance [Z-A]');
    expect((await colonne(page, 'module1', 2))[0]).toBe('05/12/2026');

    await ouvrirModule(page, 'module2');
    await page.getByTestId('ajouter-module2').click();
    await page.getByTestId('champ-intitule_groupe').fill('Petit groupe');
    await page.getByTestId('champ-quantite').fill('9');
    await page.getByTestId('champ-prix_unitaire').fill('5000');
    await page.getByTestId('champ-frais_secours').fill('500');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(message(page)).toContainText('Enregistrement créé avec succès.');
    await page.getByRole('button', { name: /^Nb parts actives/ }).click();
    expect(await colonne(page, 'module2', 4)).toEqual(['9', '10', '12', '12']);
    // The list state is kept per module for the life of the page.
    await page.getByTestId('recherche-module2').fill('petit');
    await ouvrirModule(page, 'module1');
    await ouvrirModule(page, 'module2');
    await expect(page.getByTestId('recherche-module2')).toHaveValue('petit');
    await page.getByTestId('recherche-module2').fill('introuvable');
    await page.getByRole('button', { name: 'Effacer les filtres' }).click();
    await expect(page.getByTestId('liste-module2').locator('tbody tr')).toHaveCount(4);
    await page.getByTestId('filtre-module2').selectOption('Cycle clôturé');
    await expect(page.getByText('Aucun résultat ne correspond à votre recherche ou à vos filtres.')).toBeVisible();
  });

  test('protection du formulaire : dialogue du formulaire et garde de navigation du cadre', async ({ page }) => {
    await ouvrirSession(page);
    await ouvrirModule(page, 'module4');
    await page.getByTestId('ajouter-module4').click();
    await page.getByTestId('champ-nom_complet').fill('Mme Brouillon');

    await page.getByTestId('nav-module2').click();
    const garde = page.getByRole('dialog', { name: 'Quitter le formulaire en cours' });
    await expect(garde).toBeVisible();
    await garde.getByRole('button', { name: 'Continuer la saisie' }).click();
    await expect(page.getByTestId('champ-nom_complet')).toHaveValue('Mme Brouillon');

    await page.getByTestId('btn-fermer-vue-module').click();
    const protection = page.getByTestId('modal-protection-saisie');
    await expect(protection).toContainText(
      'Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos modifications ?',
    );
    await page.getByTestId('btn-continuer-saisie').click();
    await expect(protection).toBeHidden();
    // The back action leaves through the same question.
    await page.evaluate(() => window.dispatchEvent(new Event('kovali-back')));
    await expect(protection).toBeVisible();
    await page.getByTestId('btn-enregistrer-quitter').click();
    // Required fields are still empty: the save refuses, the dialog closes, the form stays.
    await expect(protection).toBeHidden();
    await expect(page.getByTestId('erreur-telephone')).toHaveText('Le champ « Téléphone / WhatsApp » est obligatoire.');

    await page.getByTestId('nav-module2').click();
    await page.getByRole('dialog', { name: 'Quitter le formulaire en cours' }).getByRole('button', { name: 'Quitter sans enregistrer' }).click();
    await expect(page.getByTestId('module-module2')).toBeVisible();
  });

  test('le module courant choisi avec une fiche modifiée : la garde, puis la liste, et la navigation suivante sans garde', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module1');
    await page.getByTestId('modifier-ligne-module1').first().click();
    const nom = page.getByTestId('champ-nom_membre');
    const avant = await nom.inputValue();
    await nom.fill('Nom changé sans enregistrer');

    await page.getByTestId('nav-module1').click();
    const garde = page.getByRole('dialog', { name: 'Quitter le formulaire en cours' });
    await expect(garde).toBeVisible();
    await garde.getByRole('button', { name: 'Quitter sans enregistrer' }).click();
    // Back on the list of the same module, the edit dropped.
    await expect(page.getByTestId('liste-module1')).toBeVisible();
    await expect(nom).toHaveCount(0);
    await expect(page.getByTestId('liste-module1')).not.toContainText('Nom changé sans enregistrer');
    expect((await lireTable<{ nom_membre: string }>(page, 'cotisations_tontine')).map((f) => f.nom_membre)).toContain(avant);

    // The shell knows the form is gone: the next choice asks nothing.
    await page.getByTestId('nav-module2').click();
    await expect(page.getByTestId('module-module2')).toBeVisible();
    await expect(garde).toHaveCount(0);
  });

  test('une lecture de la table en échec montre son erreur et « Réessayer », jamais « Créer le premier élément »', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    await forcerEchecLecture(page, ['cotisations_tontine']);
    await ouvrirModule(page, 'module1');
    const erreur = page.getByTestId('erreur-lecture-module1');
    await expect(erreur).toContainText('Lecture de la table « cotisations_tontine » impossible');
    await expect(page.getByText('Créer le premier élément')).toHaveCount(0);
    await expect(page.getByText(/^Aucun élément enregistré/)).toHaveCount(0);

    await forcerEchecLecture(page, []);
    await erreur.getByRole('button', { name: 'Réessayer' }).click();
    await expect(page.getByTestId('liste-module1').locator('tbody tr')).toHaveCount(3);
    await expect(erreur).toHaveCount(0);
  });
});

test.describe('droits des rôles dans l’espace', () => {
  const fiche = (n: number) => ({
    id: `00000000-0000-4000-8000-00000000000${n}`, op_uuid: `op-${n}`, version_enregistrement: 1,
    cree_le: '2026-11-29T08:00:00.000Z', modifie_le: '2026-11-29T08:00:00.000Z', est_exemple: false, est_formation: false,
    numero_recu: `REC-2026-000${n}`, date_seance: '29/11/2026', date_echeance: '06/12/2026', nom_membre: `Membre ${n}`,
    nom_groupe: 'Tontine Solidarité Quartier', numero_tour: 'S9', quantite: 1, prix_unitaire: 1000, montant_total: 1000,
    montant_verse: 1000, reste_a_payer: 0, mode_paiement: 'Wave', statut: 'Payée à temps',
  });

  test('opérateur : crée et modifie, sans aucun bouton de suppression', async ({ page }) => {
    await ouvrirSession(page, 'operateur');
    await ecrireLignes(page, 'cotisations_tontine', [fiche(1), fiche(2)]);
    await ouvrirModule(page, 'module1');
    await expect(page.getByTestId('ajouter-module1')).toBeVisible();
    await expect(page.getByTestId('csv-import-module1')).toBeVisible();
    await expect(page.getByTestId('modifier-ligne-module1')).toHaveCount(2);
    await expect(page.getByText('2 éléments', { exact: true })).toBeVisible();
    await page.getByLabel('Tout sélectionner').check();
    await expect(page.getByRole('button', { name: /^Supprimer/ })).toHaveCount(0);
    await page.getByTestId('action-ouvrir-module1').first().click();
    await expect(page.getByTestId('modifier-fiche-module1')).toBeVisible();
    await expect(page.getByTestId('supprimer-fiche-module1')).toHaveCount(0);
    await page.getByTestId('modifier-fiche-module1').click();
    await page.getByTestId('champ-numero_tour').fill('S10');
    await page.getByTestId('bouton-enregistrer').click();
    await expect(message(page)).toContainText('Modifications enregistrées.');
    const journal = await lireJournal(page);
    expect(journal.at(-1)).toMatchObject({ action: 'MODIFICATION', utilisateur: 'collab-operateur' });
  });

  test('lecteur : ni création ni modification, « · Lecture seule »', async ({ page }) => {
    await ouvrirSession(page, 'lecteur');
    await ecrireLignes(page, 'cotisations_tontine', [fiche(1)]);
    await ouvrirModule(page, 'module1');
    await expect(page.getByText('1 élément · Lecture seule', { exact: true })).toBeVisible();
    await expect(page.getByTestId('ajouter-module1')).toHaveCount(0);
    await expect(page.getByTestId('csv-import-module1')).toHaveCount(0);
    await expect(page.getByTestId('modifier-ligne-module1')).toHaveCount(0);
    await expect(page.getByTestId('csv-export-module1')).toBeEnabled();
    await page.getByTestId('action-ouvrir-module1').click();
    await expect(page.getByTestId('fiche-module1')).toBeVisible();
    await expect(page.getByTestId('modifier-fiche-module1')).toHaveCount(0);
    await expect(page.getByTestId('supprimer-fiche-module1')).toHaveCount(0);
    await expect(page.getByRole('button', { name: 'WhatsApp' })).toBeVisible();
  });
});

test.describe('partage WhatsApp d’une fiche', () => {
  test('va au membre concerné, numéro du répertoire complété par l’indicatif du pays, sinon à personne', async ({ page }) => {
    await ouvrirSession(page);
    const cotisation = (n: number, nom_membre: string) =>
      fiche(n, { numero_recu: `REC-${n}`, date_seance: '05/12/2026', nom_membre, nom_groupe: 'Tontine Femmes Marché Total', quantite: 1, prix_unitaire: 25000, montant_total: 25000, montant_verse: 25000, reste_a_payer: 0, statut: 'Payée à temps' });
    await ecrireLignes(page, 'cotisations_tontine', [cotisation(801, 'Awa Moukoko (Stand Poisson)'), cotisation(802, 'Inconnue Sans Fiche')]);
    await ecrireLignes(page, 'membres_tontine', [fiche(801, { nom_complet: 'Awa Moukoko', telephone: '066123456', nom_garant: '' })]);
    const liens = await capterLiens(page);
    await ouvrirModule(page, 'module1');
    const partager = async (reference: string) => {
      await page.getByTestId('liste-module1').getByRole('row').filter({ hasText: reference }).getByTestId('action-ouvrir-module1').click();
      await page.getByTestId('fiche-module1').getByRole('button', { name: 'WhatsApp' }).click();
      await expect(message(page)).toHaveText(/^WhatsApp ouvert avec le récapitulatif de la fiche\./);
      await page.getByTestId('btn-fermer-vue-module').click();
    };
    await partager('REC-801');
    await partager('REC-802');
    await expect.poll(() => liens.length).toBe(2);
    const [membre, inconnue] = liens.map((l) => new URL(l));
    expect(`${membre!.origin}${membre!.pathname}`).toBe('https://wa.me/242066123456');
    expect(membre!.searchParams.get('text')).toContain('- Membre cotisant : Awa Moukoko (Stand Poisson)');
    // Nobody's number: WhatsApp asks the treasurer whom to send it to.
    expect(`${inconnue!.origin}${inconnue!.pathname}`).toBe('https://wa.me/');
    expect(inconnue!.searchParams.get('text')).toContain('- Membre cotisant : Inconnue Sans Fiche');
    expect(liens.join(' ')).not.toContain('242065000000');
  });
});
