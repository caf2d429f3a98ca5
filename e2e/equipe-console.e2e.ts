// The owner's side of the team over Wi-Fi, with a collaborator played over HTTP from here: the
// server started from the team screen, a phone's change on the owner's list within a cycle, the
// device revoked, the server stopped.
import { randomUUID } from 'node:crypto';
import type { Page } from '@playwright/test';
import { test, expect as expectBase } from './hote-equipe';
import { compte, lireJournal, semerComptes } from './comptes-outils';
import { ouvrirModule } from './espace-outils';

const expect = expectBase.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 180_000 });

const TABLE = 'cotisations_tontine';

async function ouvrirEquipe(page: Page) {
  await page.getByTestId('nav-equipe').first().click();
  await expect(page.getByTestId('ecran-equipe')).toBeVisible();
}

/** The server listens on every interface: loopback reaches it on the port it announces. */
function adresseLocale(urlBase: string): string {
  return `http://127.0.0.1:${new URL(urlBase).port}`;
}

async function envoyer(base: string, chemin: string, corps: unknown, jeton?: string) {
  const reponse = await fetch(`${base}${chemin}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}) },
    body: JSON.stringify(corps),
  });
  return { statut: reponse.status, corps: (await reponse.json()) as Record<string, unknown> };
}

test('the owner starts the server, sees the device and its change, revokes it and stops the server', async ({ page }) => {
  const proprietaire = compte('Tresorier', 'proprietaire', '000000', true, 'Mama Tresor');
  const awa = { ...compte('awa', 'operateur', '123456', true, 'Awa Mbemba'), premier_acces: false };
  await semerComptes(page, [proprietaire, awa], proprietaire);
  await ouvrirEquipe(page);

  const badge = page.getByTestId('badge-serveur-wifi');
  const bouton = page.getByTestId('btn-toggle-wifi');
  const message = page.getByTestId('message-equipe');
  await expect(badge).toHaveText('Serveur Wi-Fi arrêté');
  await expect(bouton).toHaveText('Activer le partage Wi-Fi local');
  await expect(page.getByTestId('bloc-appareils')).toHaveCount(0);

  await bouton.click();
  await expect(message).toHaveText(/^Partage Wi-Fi local actif sur http:\/\/[0-9.]+:\d+\. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation\.$/);
  const urlBase = (await message.textContent())!.match(/actif sur (\S+)\. /)![1]!;
  await expect(badge).toHaveText(`Actif · ${urlBase}`);
  await expect(bouton).toHaveText('Arrêter le partage Wi-Fi');
  await expect(page.getByTestId('bloc-appareils').locator('h4')).toHaveText('Appareils secondaires connectés (0)');
  await expect(page.getByTestId('aucun-appareil')).toHaveText(
    "Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou son lien d'invitation (15 min).",
  );

  // A phone signs in over the local network with the account's derivations.
  const base = adresseLocale(urlBase);
  const connexion = await envoyer(base, '/api/wifi/login', {
    identifiant: 'awa',
    pin_hash_hex: awa.pin_hash_hex,
    mot_de_passe_hash_hex: awa.mot_de_passe_hash_hex,
    device_label: 'Tecno Spark',
  });
  expect(connexion.statut).toBe(200);
  const jeton = String(connexion.corps.token);

  const ligne = page.getByTestId('ligne-appareil-awa');
  await expect(ligne.locator('td')).toHaveText(['Awa Mbemba (awa)', 'Opérateur', 'Tecno Spark', /^\d{2}:\d{2}:\d{2}$/, 'Révoquer cet appareil']);
  await expect(page.getByTestId('bloc-appareils').locator('h4')).toHaveText('Appareils secondaires connectés (1)');

  // The owner looks at the contributions while the phone records one.
  await ouvrirModule(page, 'module1');
  const id = randomUUID();
  const mutation = await envoyer(
    base,
    '/api/wifi/mutate',
    {
      type: 'upsert',
      table: TABLE,
      op_uuid: randomUUID(),
      record: { id, numero_recu: 'REC-TEL-001', nom_membre: 'Cotisante du téléphone', date_seance: '05/12/2026', montant_verse: 2500 },
    },
    jeton,
  );
  expect(mutation.statut).toBe(200);
  await expect(page.getByTestId('liste-module1').getByText('Cotisante du téléphone')).toBeVisible({ timeout: 8_000 });
  const creation = (await lireJournal(page)).find((e) => e.action === 'CREATION' && e.cible === `${TABLE}:${id}`);
  expect(creation?.utilisateur).toBe('awa');
  expect(creation?.details).toBe('version=1');

  // Revocation: the device leaves the table and its next request is refused.
  await ouvrirEquipe(page);
  await ligne.getByTestId('btn-revoquer-appareil').click();
  await expect(message).toHaveText('Appareil « awa (Tecno Spark) » déconnecté et révoqué immédiatement.');
  await expect(ligne).toHaveCount(0);
  const refusee = await envoyer(base, '/api/wifi/mutate', { type: 'delete', table: TABLE, op_uuid: randomUUID(), id }, jeton);
  expect(refusee).toEqual({ statut: 401, corps: { ok: false, erreur: 'Session révoquée par le Propriétaire.' } });

  // Stopping: the badge turns grey, the devices block goes, the address stops answering.
  await bouton.click();
  await expect(message).toHaveText('Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.');
  await expect(badge).toHaveText('Serveur Wi-Fi arrêté');
  await expect(page.getByTestId('bloc-appareils')).toHaveCount(0);
  await expect
    .poll(() => fetch(`${base}/api/wifi/info`).then(() => 'répond', () => 'injoignable'), { timeout: 10_000 })
    .toBe('injoignable');

  const journal = (await lireJournal(page)).map((e) => [e.action, e.cible, e.details, e.utilisateur]);
  expect(journal.filter(([action]) => String(action).includes('WIFI'))).toEqual([
    ['DEMARRAGE_WIFI_LOCAL', urlBase, 'actif', 'Tresorier'],
    ['REVOCATION_APPAREIL_WIFI', 'awa (Tecno Spark)', jeton.slice(0, 10), 'Tresorier'],
    ['ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete', 'Tresorier'],
  ]);
  // The list still holds the phone's record after the stop.
  await ouvrirModule(page, 'module1');
  await expect(page.getByTestId('liste-module1').getByText('Cotisante du téléphone')).toBeVisible();
});
