import { readFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import { test, expect } from './fixtures';
import { fichierDuMessage } from './constantes';
import { ecrireLignes, lireTable } from './comptes-outils';
import { chargerExemples, ouvrirModule, ouvrirSession } from './espace-outils';

test.use({ viewport: { width: 1366, height: 900 } });

const texteMessage = (page: Page) => page.locator('[data-testid="message-info-module"] span');

/** The saved file's bytes: a browser download without a host, the written file with one. */
async function exporter(page: Page, id: string): Promise<Buffer> {
  const telechargement = page.waitForEvent('download', { timeout: 10_000 }).catch(() => null);
  await page.getByTestId(`csv-export-${id}`).click();
  await expect(texteMessage(page)).toContainText('ligne(s) CSV exportée(s). ');
  const d = await telechargement;
  if (d) return readFileSync((await d.path())!);
  const chemin = fichierDuMessage(await texteMessage(page).innerText());
  expect(chemin).toBeTruthy();
  return readFileSync(chemin!);
}

async function importer(page: Page, id: string, nom: string, contenu: Buffer) {
  const choix = page.waitForEvent('filechooser');
  await page.getByTestId(`csv-import-${id}`).click();
  await (await choix).setFiles({ name: nom, mimeType: 'text/csv', buffer: contenu });
}

const aujourdhui = (page: Page) =>
  page.evaluate(() => {
    const d = new Date();
    return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
  });

test.describe('CSV', () => {
  test('export des exemples octet par octet, puis réimport en nouvelles fiches', async ({ page }) => {
    await ouvrirSession(page);
    await chargerExemples(page);
    await ouvrirModule(page, 'module1');
    // One record whose text carries a double quote, and a sort that fixes the order.
    await ecrireLignes(page, 'cotisations_tontine', [
      {
        id: '00000000-0000-4000-8000-000000000001', op_uuid: 'op-1', version_enregistrement: 1,
        cree_le: '2026-11-29T08:00:00.000Z', modifie_le: '2026-11-29T08:00:00.000Z', est_exemple: false, est_formation: false,
        numero_recu: 'MZB-COT-004', date_seance: '29/11/2026', date_echeance: '06/12/2026', nom_membre: 'Maman "Mado" Nkounkou',
        nom_groupe: 'Tontine Solidarité Quartier', numero_tour: 'Semaine 09 / 12', quantite: 3, prix_unitaire: 10000,
        montant_total: 30000, montant_verse: '', reste_a_payer: 30000, mode_paiement: 'Wave', statut: 'En retard (pénalité)',
        observations: 'Relance\nau téléphone',
      },
    ]);
    await ouvrirModule(page, 'module2');
    await ouvrirModule(page, 'module1');
    await page.getByRole('button', { name: /^N° reçu cotisation/ }).click();

    const octets = await exporter(page, 'module1');
    await expect(texteMessage(page)).toContainText('4 ligne(s) CSV exportée(s). ');
    const attendu =
      '\uFEFF' +
      [
        'N° reçu cotisation;Date séance;Prochaine séance;Membre cotisant;Groupe tontine;Tour / Semaine;Nb parts;Mise par part;Total dû;Montant versé;Reste / Retard;Paiement;État cotisation;Référence Mobile Money, pénalité éventuelle & visa trésorière',
        'MZB-COT-001;28/11/2026;05/12/2026;Maman Hortense Bazolo (Stand Vivres);Tontine Femmes Marché Total;Semaine 08 / 12;2;25000;50000;50000;0;Espèces (séance);Payée à temps;"2 parts réglées intégralement à la réunion du samedi matin ; émargement signé."',
        'MZB-COT-002;28/11/2026;05/12/2026;M. Fulbert Samba (Boutique Pièces);Tontine Commerçants Poto-Poto;Semaine 08 / 12;1;50000;50000;35000;15000;MTN Mobile Money;Paiement partiel;"Acompte reçu via MTN MoMo ; solde de 15 000 FCFA attendu avant mardi 18 h."',
        'MZB-COT-003;27/11/2026;04/12/2026;Mme Viviane Tchicaya (Comptable);Épargne Collègues Bureau;Mois 05 / 10;1;100000;100000;100000;0;Airtel Money;Payée à temps;Cotisation mensuelle confirmée par capture Airtel Money archivée.',
        'MZB-COT-004;29/11/2026;06/12/2026;"Maman ""Mado"" Nkounkou";Tontine Solidarité Quartier;Semaine 09 / 12;3;10000;30000;;30000;Wave;En retard (pénalité);"Relance\nau téléphone"',
      ].join('\r\n') +
      '\r\n';
    expect(octets.equals(Buffer.from(attendu, 'utf8'))).toBe(true);

    await importer(page, 'module1', 'module1.csv', octets);
    await expect(texteMessage(page)).toHaveText('4 ligne(s) importée(s) depuis le fichier CSV.');
    const fiches = await lireTable<Record<string, unknown>>(page, 'cotisations_tontine');
    expect(fiches).toHaveLength(8);
    const copie = fiches.find((f) => f.nom_membre === 'Maman "Mado" Nkounkou' && f.id !== '00000000-0000-4000-8000-000000000001')!;
    expect(copie).toMatchObject({ observations: 'Relance\nau téléphone', montant_verse: 0, quantite: 3, montant_total: 30000, est_exemple: false });
    const copieExemple = fiches.find((f) => f.numero_recu === 'MZB-COT-002' && f.est_exemple === false)!;
    expect(copieExemple).toMatchObject({ nom_membre: 'M. Fulbert Samba (Boutique Pièces)', prix_unitaire: 50000, reste_a_payer: 15000, version_enregistrement: 1 });
    expect(copieExemple.id).not.toBe('ex-module1-2');
  });

  test('"Nb parts,Mise par part" / "2,25 000", fichier sans données, non UTF-8, guillemet ouvert', async ({ page }) => {
    await ouvrirSession(page);
    await ouvrirModule(page, 'module1');
    await importer(page, 'module1', 'parts.csv', Buffer.from('Nb parts,Mise par part\n2,25 000\n'));
    await expect(texteMessage(page)).toHaveText('1 ligne(s) importée(s) depuis le fichier CSV.');
    const [fiche] = await lireTable<Record<string, unknown>>(page, 'cotisations_tontine');
    const jour = await aujourdhui(page);
    expect(fiche).toMatchObject({ quantite: 2, prix_unitaire: 25000, montant_total: 50000, date_seance: jour, date_echeance: jour, est_exemple: false });
    expect(fiche.numero_recu).toMatch(/^REC-\d{4}-\d{4}$/);
    expect(fiche.nom_membre ?? '').toBe(''); // required fields are not checked on import

    const illisible = "Impossible de lire ce fichier CSV. Vérifiez l'encodage UTF-8 et les colonnes.";
    const cas: [string, Buffer, string][] = [
      ['entete.csv', Buffer.from('\uFEFFNb parts;Mise par part\r\n\r\n'), 'Le fichier CSV ne contient aucune donnée à importer.'],
      ['latin1.csv', Buffer.from('Nb parts;Membre cotisant\n1;Ya Pépé\n', 'latin1'), illisible],
      ['guillemet.csv', Buffer.from('Nb parts;Membre cotisant\n1;"Ya Pépé\n2;Mama\n'), illisible],
    ];
    for (const [nom, contenu, message] of cas) {
      await importer(page, 'module1', nom, contenu);
      await expect(texteMessage(page)).toHaveText(message);
      expect(await lireTable(page, 'cotisations_tontine'), nom).toHaveLength(1);
    }
    // The same file can be chosen again.
    await importer(page, 'module1', 'parts.csv', Buffer.from('Nb parts,Mise par part\n2,25 000\n'));
    await expect.poll(async () => (await lireTable(page, 'cotisations_tontine')).length).toBe(2);
    await expect(texteMessage(page)).toHaveText('1 ligne(s) importée(s) depuis le fichier CSV.');
  });
});
