// The team over Wi-Fi end to end, with two browsers: the owner's window on the host, and a phone that
// opens the team server's address. The phone has no crypto.subtle (as on plain HTTP), so it derives
// its credentials with the fallback.
import type { Browser, Locator, Page } from '@playwright/test';
import { test, expect as expectBase } from './hote-equipe';
import { compte, lireJournal, lireTable, semerComptes } from './comptes-outils';
import { ouvrirModule, remplirCotisation } from './espace-outils';

const expect = expectBase.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 420_000 });

const TABLE = 'cotisations_tontine';
/** One owner cycle is 2 s; a phone poll is 4 s. */
const UN_CYCLE = 8_000;

async function ouvrirEquipe(page: Page) {
  await page.getByTestId('nav-equipe').first().click();
  await expect(page.getByTestId('ecran-equipe')).toBeVisible();
}

async function ouvrirTelephone(browser: Browser, adresse: string): Promise<Page> {
  const contexte = await browser.newContext({ viewport: { width: 390, height: 844 }, locale: 'fr-FR', timezoneId: 'Africa/Brazzaville' });
  await contexte.addInitScript(() => {
    Object.defineProperty(Crypto.prototype, 'subtle', { get: () => undefined, configurable: true });
    Object.defineProperty(Crypto.prototype, 'randomUUID', { value: undefined, configurable: true });
  });
  const telephone = await contexte.newPage();
  await telephone.clock.install();
  await telephone.goto(adresse);
  return telephone;
}

/** Returns the receipt number the form gave the record. */
async function saisirCotisation(page: Page, nom: string): Promise<string> {
  await page.getByTestId('ajouter-module1').click();
  return remplirCotisation(page, { nom, tour: 'Semaine 50', prix: '5000', verse: '5000' });
}

/** Words of the locator's cells that wrap across two lines. */
function motsCoupes(cellules: Locator): Promise<string[]> {
  return cellules.evaluateAll((elements) => {
    const coupes: string[] = [];
    for (const element of elements) {
      const textes = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let n = textes.nextNode(); n; n = textes.nextNode()) {
        for (const mot of (n.textContent ?? '').matchAll(/\S+/g)) {
          const r = document.createRange();
          r.setStart(n, mot.index);
          r.setEnd(n, mot.index + mot[0].length);
          if (new Set([...r.getClientRects()].map((x) => Math.round(x.top))).size > 1) coupes.push(mot[0]);
        }
      }
    }
    return coupes;
  });
}

async function ficheStockee(page: Page, nom: string) {
  return (await lireTable<Record<string, unknown>>(page, TABLE)).find((f) => f.nom_membre === nom);
}

test('a phone joins, writes, meets a conflict, works offline, is signed out when idle and revoked', async ({ page, browser }) => {
  // The owner starts the server and creates a collaborator with an invitation.
  const proprietaire = compte('Tresorier', 'proprietaire', '000000', true, 'Mama Tresor');
  await semerComptes(page, [proprietaire], proprietaire);
  await ouvrirEquipe(page);
  const message = page.getByTestId('message-equipe');
  await page.getByTestId('btn-toggle-wifi').click();
  await expect(message).toHaveText(/^Partage Wi-Fi local actif sur http:\/\/[0-9.]+:\d+\. /);
  const urlBase = (await message.textContent())!.match(/actif sur (\S+)\. /)![1]!;
  const port = new URL(urlBase).port;

  await page.getByTestId('collab-nom').fill('Awa Mbemba');
  await page.getByTestId('collab-id').fill('awa');
  await page.getByTestId('collab-mdp').fill('initial');
  await page.getByTestId('collab-pin').pressSequentially('123456');
  await page.getByTestId('collab-role').selectOption('gestionnaire');
  await page.getByTestId('btn-creer-collab').click();
  await expect(message).toHaveText(/^Collaborateur créé .*Invitation \d{6} valable 15 minutes prête\.$/, { timeout: 60_000 });
  const code = (await page.getByTestId('code-invitation-genere').textContent())!;
  await expect(page.getByTestId('lien-invitation-genere')).toHaveText(`${urlBase}/rejoindre-equipe?invite=${code}`);

  // The phone opens the server's address (loopback here) with the invitation.
  const telephone = await ouvrirTelephone(browser, `http://127.0.0.1:${port}/rejoindre-equipe?invite=${code}`);
  expect(await telephone.evaluate(() => typeof crypto.subtle)).toBe('undefined');
  await expect(telephone.getByTestId('ecran-rejoindre-equipe')).toContainText("Rejoindre l'équipe");
  await expect(telephone.getByTestId('wifi-input-code')).toHaveValue(code);
  await telephone.getByTestId('btn-verifier-invitation-wifi').click();
  await expect(telephone.getByTestId('info-rejoindre')).toHaveText(
    'Invitation validée pour Awa Mbemba. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.',
  );
  await expect(telephone.getByTestId('wifi-login-identifiant')).toHaveValue('awa');
  await telephone.getByTestId('wifi-login-mdp').fill('initial');
  await telephone.getByTestId('wifi-login-pin').fill('123456');
  await expect(telephone.getByTestId('bloc-personnalisation-premier-acces')).toBeVisible();
  await telephone.getByTestId('wifi-new-mdp').fill('personnel');
  await telephone.getByTestId('wifi-new-mdp-confirm').fill('personnel');
  await telephone.getByTestId('wifi-new-pin').fill('246810');
  await telephone.getByTestId('wifi-new-pin-confirm').fill('246810');
  // As on a phone whose keyboard pushed the form up: the join screen is scrolled down when it is sent.
  await telephone.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  expect(await telephone.evaluate(() => window.scrollY)).toBeGreaterThan(0);
  await telephone.getByTestId('btn-connexion-collaborateur-wifi').click();
  await expect(telephone.getByTestId('accueil')).toBeVisible({ timeout: 120_000 });
  // Signed in: the home opens at its top, not where the join screen was scrolled to.
  expect(await telephone.evaluate(() => window.scrollY)).toBe(0);
  const statut = telephone.getByTestId('statut-wifi-secondaire');
  await expect(statut).toHaveText('Connecté au Wi-Fi équipe · Awa Mbemba (Gestionnaire)');
  for (const absent of ['nav-equipe', 'nav-journal', 'bouton-parametres']) await expect(telephone.getByTestId(absent)).toHaveCount(0);

  // A record made on the phone reaches the owner's list within one cycle, journalled under the collaborator.
  await ouvrirModule(telephone, 'module1');
  await saisirCotisation(telephone, 'Cotisante du téléphone');
  await expect(telephone.getByTestId('message-info-module')).toContainText('Enregistrement créé avec succès.');
  await ouvrirModule(page, 'module1');
  await expect(page.getByTestId('liste-module1').getByText('Cotisante du téléphone')).toBeVisible({ timeout: UN_CYCLE });
  const creee = await ficheStockee(page, 'Cotisante du téléphone');
  expect(creee?.version_enregistrement).toBe(1);
  const creation = (await lireJournal(page)).find((e) => e.action === 'CREATION' && e.cible === `${TABLE}:${String(creee?.id)}`);
  expect(creation?.utilisateur).toBe('awa');

  // The phone edits the record while the owner changes it: the phone's save meets the host's newer version.
  const ligneTelephone = telephone.getByTestId('liste-module1').locator(`tr[data-id="${String(creee?.id)}"]`);
  await ligneTelephone.getByTestId('btn-actions-ligne-module1').click();
  await telephone.getByTestId('modifier-ligne-module1').click();
  await telephone.getByTestId('champ-nom_membre').fill('Version du téléphone');
  await page.getByTestId('liste-module1').locator(`tr[data-id="${String(creee?.id)}"]`).getByTestId('modifier-ligne-module1').click();
  await page.getByTestId('champ-nom_membre').fill('Version du maître');
  await page.getByTestId('bouton-enregistrer').click();
  await expect(page.getByTestId('liste-module1').getByText('Version du maître')).toBeVisible();
  const jeton = await telephone.evaluate(() => sessionStorage.getItem('kovali-wifi-secondary-token'));
  await expect
    .poll(async () => {
      const r = await fetch(`http://127.0.0.1:${port}/api/wifi/snapshot`, { headers: { Authorization: `Bearer ${jeton}` } });
      const corps = (await r.json()) as { tables: Record<string, { id: string; version_enregistrement: number }[]> };
      return corps.tables[TABLE]?.find((f) => f.id === creee?.id)?.version_enregistrement;
    }, { timeout: UN_CYCLE })
    .toBe(2);
  await telephone.getByTestId('bouton-enregistrer').click();
  const fenetre = telephone.getByTestId('modal-conflits-sync');
  await expect(fenetre).toBeVisible();
  await expect(fenetre.getByTestId('conflit-source')).toHaveText('Conflit Wi-Fi (HTTP 409)');
  await expect(fenetre.locator('tr[data-differe]')).toContainText(['Version du téléphone']);
  // Values wrap between words, never inside one.
  expect(await motsCoupes(fenetre.locator('tbody td'))).toEqual([]);
  await fenetre.getByTestId('conflit-garder-local').click();
  await expect(fenetre).toHaveCount(0);
  await expect(page.getByTestId('liste-module1').getByText('Version du téléphone')).toBeVisible({ timeout: UN_CYCLE });
  expect((await ficheStockee(page, 'Version du téléphone'))?.version_enregistrement).toBeGreaterThanOrEqual(3);

  // The server stops: the phone saves offline, then its next poll sends the change once the server is back.
  await ouvrirEquipe(page);
  await page.getByTestId('btn-toggle-wifi').click();
  await expect(page.getByTestId('badge-serveur-wifi')).toHaveText('Serveur Wi-Fi arrêté');
  await expect(statut).toContainText('Hors ligne (brouillons locaux actifs)', { timeout: UN_CYCLE });
  const referenceHorsLigne = await saisirCotisation(telephone, 'Cotisante hors ligne');
  await expect(telephone.getByTestId('message-info-module')).toContainText(
    'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
  );
  await expect(telephone.getByTestId('compteur-brouillons-wifi')).toHaveText('· 1 opération(s) en attente');
  // "Fermer" stays whole, on the message's first line, beside its text.
  const fermer = telephone.getByTestId('message-info-module').getByRole('button', { name: 'Fermer le message' });
  expect(await motsCoupes(fermer)).toEqual([]);
  const [boiteFermer, boiteTexte] = [await fermer.boundingBox(), await telephone.getByTestId('message-info-module').locator('span').boundingBox()];
  expect(boiteFermer!.x).toBeGreaterThanOrEqual(boiteTexte!.x + boiteTexte!.width);
  expect(boiteFermer!.y).toBeLessThan(boiteTexte!.y + boiteTexte!.height);
  await expect(telephone.getByTestId('liste-module1').locator('tbody tr').first()).toContainText(referenceHorsLigne);
  const banniere = telephone.getByTestId('banniere-wifi-secondaire');
  await expect(banniere).toHaveCSS('background-color', 'rgb(180, 83, 9)');
  await page.getByTestId('btn-toggle-wifi').click();
  await expect(page.getByTestId('badge-serveur-wifi')).toHaveText(`Actif · ${urlBase}`);
  await expect(telephone.getByTestId('compteur-brouillons-wifi')).toHaveCount(0, { timeout: UN_CYCLE });
  await expect(statut).toHaveText('Connecté au Wi-Fi équipe · Awa Mbemba (Gestionnaire)');
  await expect(banniere).toHaveCSS('background-color', 'rgb(29, 63, 145)');
  await ouvrirModule(page, 'module1');
  await expect(page.getByTestId('liste-module1').getByText('Cotisante hors ligne')).toBeVisible({ timeout: UN_CYCLE });

  // Five minutes without a touch, on the phone's clock: signed out with the reason.
  await telephone.clock.fastForward(300_000 + 15_000);
  await expect(telephone.getByTestId('erreur-rejoindre')).toHaveText("Session Wi-Fi expirée après 5 minutes d'inactivité.");

  // The sign-out reached the server: the device leaves the owner's table.
  await ouvrirEquipe(page);
  await expect(page.getByTestId('aucun-appareil')).toBeVisible({ timeout: UN_CYCLE });

  // Signing in again with the personalised credentials, then the owner revokes the device.
  await telephone.getByTestId('onglet-connexion-directe').click();
  await expect(telephone.getByTestId('erreur-rejoindre')).toHaveText('');
  await telephone.getByTestId('wifi-login-identifiant').fill('awa');
  await telephone.getByTestId('wifi-login-mdp').fill('personnel');
  await telephone.getByTestId('wifi-login-pin').fill('246810');
  await telephone.getByTestId('btn-connexion-collaborateur-wifi').click();
  await expect(telephone.getByTestId('accueil')).toBeVisible({ timeout: 120_000 });
  const appareil = page.getByTestId('ligne-appareil-awa');
  await expect(appareil).toHaveCount(1, { timeout: UN_CYCLE });
  await appareil.getByTestId('btn-revoquer-appareil').click();
  await expect(telephone.getByTestId('erreur-rejoindre')).toHaveText('Session révoquée par le Propriétaire.', { timeout: UN_CYCLE });
  await expect(telephone.getByTestId('ecran-rejoindre-equipe')).toBeVisible();
  // The invitation in the address was used: the field waits for a new code.
  await expect(telephone.getByTestId('wifi-input-code')).toHaveValue('');
  await telephone.context().close();
});
