// The team screen's collaborator card on the owner's device, and what each role is offered.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import type { Page } from '@playwright/test';
import { test, expect as expectBase } from './fixtures';
import { DOSSIER_CAPTURES } from './constantes';
import { compte, lireJournal, lireTable, semerComptes } from './comptes-outils';
import { capterLiens } from './liens-outils';

// PBKDF2 runs for real (600 000 iterations) on a machine the whole suite shares: waits are generous.
const expect = expectBase.configure({ timeout: 20_000 });
test.describe.configure({ timeout: 120_000 });

const MESSAGE_INCOMPLET =
  "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";

async function ouvrirEquipe(page: Page) {
  await page.getByTestId('nav-equipe').first().click();
  await expect(page.getByTestId('ecran-equipe')).toBeVisible();
}

async function remplirCollaborateur(page: Page, nom: string, identifiant: string, mdp: string, pin: string) {
  await page.getByTestId('collab-nom').fill(nom);
  await page.getByTestId('collab-id').fill(identifiant);
  await page.getByTestId('collab-mdp').fill(mdp);
  await page.getByTestId('collab-pin').fill('');
  await page.getByTestId('collab-pin').pressSequentially(pin);
}

async function invitationsStockees(page: Page): Promise<{ code: string; statut: string }[]> {
  const meta = await lireTable<{ cle: string; valeur: { code: string; statut: string }[] }>(page, 'meta');
  return meta.find((l) => l.cle === 'invitations_equipe')?.valeur ?? [];
}

test('create a collaborator with its invitation, QR, verification, revoke and reactivate', async ({ page }) => {
  const proprietaire = compte('Tresorier', 'proprietaire', '000000', true, 'Mama Tresor');
  await semerComptes(page, [proprietaire], proprietaire);
  await ouvrirEquipe(page);
  const message = page.getByTestId('message-equipe');
  await expect(page.getByTestId('collab-whatsapp')).toHaveValue('+242 ');
  await expect(page.getByTestId('collab-wifi')).toHaveValue('Wi-Fi Équipe');
  await expect(page.getByTestId('collab-role')).toHaveValue('operateur');

  // Refusals before any derivation: incomplete form, 5-character password, the owner's identifier in capitals.
  await page.getByTestId('btn-creer-collab').click();
  await expect(message).toHaveText(MESSAGE_INCOMPLET);
  await remplirCollaborateur(page, 'Awa Mbemba', 'awa', '12345', '123456');
  await page.getByTestId('btn-creer-collab').click();
  await expect(message).toHaveText(MESSAGE_INCOMPLET);
  await remplirCollaborateur(page, 'Awa Mbemba', 'TRESORIER', '123456', '123456');
  await page.getByTestId('btn-creer-collab').click();
  await expect(message).toHaveText('Cet identifiant existe déjà sur cet appareil.');

  // The list offers the collaborator roles only; a page altered to send the owner's role is refused too:
  // a second owner could never be revoked.
  const role = page.getByTestId('collab-role');
  await expect(role.locator('option')).toHaveText([
    'Gestionnaire (écriture + suppression + audit)', 'Opérateur (saisie, sans suppression)', 'Lecteur (consultation seule)',
  ]);
  await role.evaluate((s: HTMLSelectElement) => s.add(new Option('Propriétaire', 'proprietaire')));
  await role.selectOption('proprietaire');
  await remplirCollaborateur(page, 'Awa Mbemba', 'awa', '123456', '123456');
  await page.getByTestId('btn-creer-collab').click();
  await expect(message).toHaveText('Choisissez le rôle du collaborateur : Gestionnaire, Opérateur ou Lecteur.');
  expect((await lireTable<{ role: string }>(page, 'comptes')).map((c) => c.role)).toEqual(['proprietaire']);

  await remplirCollaborateur(page, ' Awa Mbemba ', '  AWA ', 'secret', '12ab3456');
  await expect(page.getByTestId('collab-pin')).toHaveValue('123456');
  await page.getByTestId('collab-role').selectOption('gestionnaire');
  await page.getByTestId('collab-whatsapp').fill('+242 06 123 45 67');
  await page.getByTestId('btn-creer-collab').click();
  await expect(message).toHaveText(/^Collaborateur créé \(premier accès protégé\)\. Invitation \d{6} valable 15 minutes prête\.$/, { timeout: 30_000 });
  for (const champ of ['collab-nom', 'collab-id', 'collab-mdp', 'collab-pin']) await expect(page.getByTestId(champ)).toHaveValue('');
  await expect(page.getByTestId('collab-role')).toHaveValue('gestionnaire');
  await expect(page.getByTestId('collab-whatsapp')).toHaveValue('+242 06 123 45 67');

  const ligne = page.getByTestId('ligne-compte-awa');
  await expect(ligne.locator('td')).toHaveText(['awa', 'Awa Mbemba', 'Gestionnaire', 'À personnaliser', 'Actif', 'Inviter (15 min)Révoquer']);
  await expect(page.getByTestId('ligne-compte-Tresorier').locator('td')).toHaveText(['Tresorier', 'Mama Tresor', 'Propriétaire', '—', 'Actif', 'Maître']);
  await expect(page.getByTestId('ligne-compte-Tresorier').getByRole('button')).toHaveCount(0);

  // The invitation block: code, exact link, the 18 lines of the text, and its QR.
  const code = (await page.getByTestId('code-invitation-genere').textContent())!;
  const origine = new URL(page.url()).origin;
  const lien = `${origine}/rejoindre-equipe?invite=${code}`;
  await expect(page.getByTestId('lien-invitation-genere')).toHaveText(lien);
  const lignes = (await page.getByTestId('texte-invitation').textContent())!.split('\n');
  expect(lignes).toHaveLength(18);
  expect(lignes[0]).toBe("*KOVALI | Invitation à rejoindre l'équipe*");
  expect(lignes[2]).toBe('Bonjour *Awa Mbemba*,');
  expect(lignes[4]).toBe('Votre accès collaborateur à *KOVALI Moziba Pro* est prêt.');
  expect(lignes[7]).toBe("Connectez votre appareil à Wi-Fi Équipe. L'appareil maître doit être allumé et le partage local actif.");
  expect(lignes[10]).toBe(lien);
  expect(lignes[11]).toBe(`Code d'invitation : *${code}*`);
  expect(lignes[12]).toMatch(/^Valable jusqu'à \*\d\d:\d\d\*, soit 15 minutes après sa génération\.$/);
  expect(lignes[15]).toContain('utilisez votre identifiant *awa*, votre mot de passe');
  expect(lignes[17]).toBe('Si votre invitation a expiré, demandez-en une nouvelle à Mama Tresor.');
  await page.getByTestId('collab-wifi').fill('');
  await expect(page.getByTestId('texte-invitation')).toContainText("Connectez votre appareil à le réseau Wi-Fi de l'équipe.");

  // WhatsApp gets the text and the collaborator's number.
  const liens = await capterLiens(page);
  const texte = (await page.getByTestId('texte-invitation').textContent())!;
  await page.getByTestId('btn-whatsapp-invitation').click();
  await expect.poll(() => liens).toEqual([`https://wa.me/242061234567?text=${encodeURIComponent(texte)}`]);

  const qr = page.getByTestId('qr-invitation-wifi');
  await expect(qr).toHaveAttribute('alt', `QR Code invitation ${code}`);
  expect(await qr.evaluate((img: HTMLImageElement) => [img.width, img.height])).toEqual([176, 176]);
  mkdirSync(DOSSIER_CAPTURES, { recursive: true });
  const image = `${DOSSIER_CAPTURES}/equipe-qr-invitation.png`;
  writeFileSync(image, await qr.screenshot());
  expect(execFileSync('zbarimg', ['--quiet', '--raw', image], { encoding: 'utf8' }).trim()).toBe(lien);
  await page.screenshot({ path: `${DOSSIER_CAPTURES}/equipe-collaborateur-cree.png`, fullPage: true });

  // Manual verification, then again.
  const champCode = page.getByTestId('input-rejoindre-code');
  await champCode.pressSequentially(`${code.slice(0, 3)}x${code.slice(3)}9`);
  await expect(champCode).toHaveValue(code);
  await page.getByTestId('btn-valider-code').click();
  await expect(message).toHaveText(`Invitation ${code} vérifiée et validée pour Awa Mbemba (awa). Ce collaborateur peut se connecter.`);
  await expect(champCode).toHaveValue('');
  await champCode.fill(code);
  await page.getByTestId('btn-valider-code').click();
  await expect(message).toHaveText('Cette invitation a déjà été utilisée.');
  await champCode.fill('12345');
  await page.getByTestId('btn-valider-code').click();
  await expect(message).toHaveText("Saisissez le code d'invitation à 6 chiffres.");

  // Revoke and reactivate; the credentials and first access stay.
  const [avant] = (await lireTable<Record<string, unknown>>(page, 'comptes')).filter((c) => c.identifiant === 'awa');
  await page.getByTestId('btn-revoquer-awa').click();
  await expect(message).toHaveText('Accès de awa révoqué immédiatement.');
  await expect(ligne.locator('td').nth(4)).toHaveText('Révoqué');
  await expect(page.getByTestId('btn-inviter-awa')).toHaveCount(0);
  await page.getByTestId('btn-reactiver-awa').click();
  await expect(message).toHaveText('Compte awa réactivé.');
  await expect(ligne.locator('td').nth(4)).toHaveText('Actif');
  const [apres] = (await lireTable<Record<string, unknown>>(page, 'comptes')).filter((c) => c.identifiant === 'awa');
  expect(apres).toEqual(avant);
  expect(avant).toMatchObject({ nom_affiche: 'awa', role: 'gestionnaire', premier_acces: true, actif: true, telephone_whatsapp: '+242 06 123 45 67' });

  const journal = (await lireJournal(page)).map((e) => [e.utilisateur, e.action, e.cible, e.details]);
  expect(journal).toEqual([
    ['Tresorier', 'AJOUT_COLLABORATEUR', 'awa', 'gestionnaire'],
    ['awa', 'INVITATION_VALIDEE', code, '15min_ok'],
    ['Tresorier', 'REVOCATION_COLLAB', 'awa', 'gestionnaire'],
    ['Tresorier', 'REACTIVATION_COLLAB', 'awa', 'gestionnaire'],
  ]);
  // Nothing secret on the screen or in the journal.
  const visibles = (await page.locator('body').innerText()) + JSON.stringify(journal);
  for (const s of [avant!.sel_hex, avant!.pin_hash_hex, avant!.mot_de_passe_hash_hex, 'secret']) expect(visibles).not.toContain(String(s));
});

test('the 31st invitation pushes out the oldest; a code verified 15 minutes and 1 second later has expired', async ({ page }) => {
  await page.clock.install();
  await page.reload();
  const proprietaire = compte('Tresorier', 'proprietaire', '000000');
  const awa = compte('awa', 'operateur', '222222', true, 'Awa Mbemba');
  await semerComptes(page, [proprietaire, awa], proprietaire);
  await ouvrirEquipe(page);

  const codes: string[] = [];
  for (let i = 1; i <= 31; i++) {
    await page.getByTestId('btn-inviter-awa').click();
    await expect.poll(async () => (await invitationsStockees(page)).length).toBe(Math.min(i, 30));
    const code = (await invitationsStockees(page))[0]!.code;
    await expect(page.getByTestId('code-invitation-genere')).toHaveText(code);
    codes.push(code);
  }
  await expect(page.getByTestId('message-equipe')).toHaveText(`Nouvelle invitation 15 minutes générée pour Awa Mbemba : code ${codes[30]}.`);
  expect((await invitationsStockees(page)).map((i) => i.code)).toEqual(codes.slice(1).reverse());

  // 15 minutes and 1 second after the newest one, with a key press on the way so that the
  // session itself stays open.
  await page.clock.runFor('10:00');
  await page.keyboard.press('Shift');
  await page.clock.runFor('05:01');
  await page.getByTestId('input-rejoindre-code').fill(codes[30]!);
  await page.getByTestId('btn-valider-code').click();
  await expect(page.getByTestId('message-equipe')).toHaveText(
    'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
  );
  expect((await lireJournal(page)).filter((e) => e.action === 'INVITATION_VALIDEE')).toEqual([]);
});

test('each role is offered exactly its screens and controls', async ({ page }) => {
  const comptes = {
    proprietaire: compte('Tresorier', 'proprietaire', '000000'),
    gestionnaire: compte('gina', 'gestionnaire', '111111'),
    operateur: compte('omer', 'operateur', '222222'),
    lecteur: compte('lea', 'lecteur', '333333'),
  };
  await semerComptes(page, Object.values(comptes), comptes.lecteur);
  // A reader is not offered the examples of an empty device.
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('0');
  await expect(page.getByTestId('charger-exemples-accueil')).toHaveCount(0);
  await page.evaluate((id) => sessionStorage.setItem('kovali-session-uid', id), comptes.proprietaire.id);
  await page.reload();
  // Records to open and delete: the owner loads the examples.
  await page.getByTestId('charger-exemples-accueil').click();
  await expect(page.getByTestId('kpi-total-fiches')).toHaveText('15');
  // Written for the signed-in owner, not for a built-in name.
  expect((await lireJournal(page)).map((e) => [e.utilisateur, e.action])).toEqual([['Tresorier', 'GENERATION_EXEMPLES']]);

  const attendus = {
    proprietaire: { parametres: true, equipe: true, journal: true, creer: true, modifier: true, supprimer: true, lectureSeule: false },
    gestionnaire: { parametres: false, equipe: false, journal: true, creer: true, modifier: true, supprimer: true, lectureSeule: false },
    operateur: { parametres: false, equipe: false, journal: false, creer: true, modifier: true, supprimer: false, lectureSeule: false },
    lecteur: { parametres: false, equipe: false, journal: false, creer: false, modifier: false, supprimer: false, lectureSeule: true },
  };
  const present = async (id: string) => (await page.getByTestId(id).count()) > 0;
  for (const [role, droits] of Object.entries(attendus)) {
    const c = comptes[role as keyof typeof comptes];
    await page.evaluate((id) => sessionStorage.setItem('kovali-session-uid', id), c.id);
    await page.reload();
    await expect(page.getByTestId('accueil'), role).toBeVisible();
    await expect(page.getByTestId('bouton-verrouiller'), role).toHaveAttribute('title', `Verrouiller (${c.identifiant})`);
    // Counted once the navigation is drawn: every role has the modules.
    await expect(page.getByTestId('nav-module1').first(), role).toBeVisible();
    const vus: Record<string, boolean> = {
      parametres: await present('bouton-parametres'),
      equipe: await present('nav-equipe'),
      journal: await present('nav-journal'),
    };
    await page.getByTestId('nav-module1').first().click();
    await expect(page.getByTestId('module-module1'), role).toBeVisible();
    vus.creer = await present('ajouter-module1');
    // The count line, once the whole list is in (it reads "Chargement…" before).
    const ligneCompte = page.locator('.kovali-compte-ligne');
    await expect(ligneCompte, role).toContainText(/élément/);
    vus.lectureSeule = (await ligneCompte.textContent())!.endsWith(' · Lecture seule');
    await page.getByTestId('action-ouvrir-module1').first().click();
    await expect(page.getByTestId('fiche-module1'), role).toBeVisible();
    vus.modifier = await present('modifier-fiche-module1');
    vus.supprimer = await present('supprimer-fiche-module1');
    expect(vus, role).toEqual(droits);
  }
});
