import { spawn } from 'node:child_process';
import { readFileSync, mkdirSync } from 'node:fs';
import { request as requeteHttp } from 'node:http';
import { test, expect } from './fixtures';
import type { PontHote } from '../interface/host/pontHote';
import { DOSSIER_CAPTURES, JETON_E2E, PORT_E2E, PROGRAMME_E2E, cheminLocal } from './constantes';

// A raw request to the bridge, with exactly the headers a test chooses (Host included).
function appelerPont(entetes: Record<string, string>, corps: unknown): Promise<{ statut: number; corps: unknown }> {
  const texte = JSON.stringify(corps);
  return new Promise((resoudre, rejeter) => {
    const requete = requeteHttp(
      {
        host: '127.0.0.1',
        port: PORT_E2E,
        method: 'POST',
        path: '/__hote/invoke',
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(texte), ...entetes },
      },
      (reponse) => {
        let recu = '';
        reponse.setEncoding('utf8');
        reponse.on('data', (morceau: string) => (recu += morceau));
        reponse.on('end', () => resoudre({ statut: reponse.statusCode ?? 0, corps: JSON.parse(recu) as unknown }));
      },
    );
    requete.on('error', rejeter);
    requete.end(texte);
  });
}

const enregistrement = (contenuBase64: string) => ({
  commande: 'enregistrer_fichier_local',
  arguments: { dossierApp: 'KOVALI Moziba Pro', nomFichier: 'e2e.txt', contenuBase64, ouvrirApres: false },
});

test('la page servie par l’hôte enregistre un fichier par window.__KOVALI_HOTE__', async ({ page }) => {
  await expect(page).toHaveTitle(/^KOVALI Moziba Pro/);
  expect(new URL(page.url()).search).toBe(''); // the token left the address bar
  const chemin = await page.evaluate(() =>
    (window.__KOVALI_HOTE__ as PontHote).invoke('enregistrer_fichier_local', {
      dossierApp: 'KOVALI Moziba Pro',
      nomFichier: 'Reçu n°12.pdf',
      contenuBase64: 'Qm9uam91ciBkZXB1aXMgbGUgbmF2aWdhdGV1cg==',
      ouvrirApres: false,
    }),
  );
  expect(chemin).toMatch(/[/\\]Documents[/\\]KOVALI Moziba Pro[/\\]Reçu n°12\.pdf$/);
  expect(readFileSync(cheminLocal(chemin as string), 'utf8')).toBe('Bonjour depuis le navigateur');

  const refus = await page.evaluate(() =>
    (window.__KOVALI_HOTE__ as PontHote).invoke('enregistrer_fichier_local', {
      dossierApp: 'KOVALI', nomFichier: 'x.pdf', contenuBase64: 'TWE*', ouvrirApres: false,
    }).then(() => 'accepté', (e: unknown) => String(e)),
  );
  expect(refus).toBe('Caractère base64 invalide');
  mkdirSync(DOSSIER_CAPTURES, { recursive: true });
  await page.screenshot({ path: `${DOSSIER_CAPTURES}/hote-navigateur.png` });
});

test('le pont refuse un mauvais jeton, un Host étranger et une autre origine', async () => {
  const hote = `127.0.0.1:${PORT_E2E}`;
  const cas: Array<[string, Record<string, string>, number]> = [
    ['bon jeton', { Host: hote, 'X-Kovali-Jeton': JETON_E2E }, 200],
    ['bon jeton, hôte localhost', { Host: `localhost:${PORT_E2E}`, 'X-Kovali-Jeton': JETON_E2E }, 200],
    ['bon jeton par cookie', { Host: hote, Cookie: `kovali_jeton_${PORT_E2E}=${JETON_E2E}` }, 200],
    ['sans jeton', { Host: hote }, 403],
    ['mauvais jeton', { Host: hote, 'X-Kovali-Jeton': JETON_E2E.replace(/e$/, 'f') }, 403],
    ['jeton tronqué', { Host: hote, 'X-Kovali-Jeton': JETON_E2E.slice(0, 10) }, 403],
    ['mauvais cookie', { Host: hote, Cookie: `kovali_jeton_${PORT_E2E}=0` }, 403],
    ['Host étranger', { Host: `kovali.exemple:${PORT_E2E}`, 'X-Kovali-Jeton': JETON_E2E }, 403],
    ['Host sans port', { Host: '127.0.0.1', 'X-Kovali-Jeton': JETON_E2E }, 403],
    ['autre origine', { Host: hote, Origin: 'http://kovali.exemple', 'X-Kovali-Jeton': JETON_E2E }, 403],
    ['autre port', { Host: hote, Origin: 'http://127.0.0.1:1', 'X-Kovali-Jeton': JETON_E2E }, 403],
    ['site tiers', { Host: hote, 'Sec-Fetch-Site': 'cross-site', 'X-Kovali-Jeton': JETON_E2E }, 403],
  ];
  for (const [nom, entetes, attendu] of cas) {
    const reponse = await appelerPont(entetes, enregistrement('TWE='));
    expect(reponse.statut, nom).toBe(attendu);
    if (attendu === 403) expect((reponse.corps as { ok: boolean }).ok, nom).toBe(false);
  }
});

test('le pont répond 422 à un base64 invalide et 400 à un appel mal formé', async () => {
  const entetes = { Host: `127.0.0.1:${PORT_E2E}`, 'X-Kovali-Jeton': JETON_E2E };
  expect(await appelerPont(entetes, enregistrement('TWE*'))).toEqual({
    statut: 422,
    corps: { ok: false, erreur: 'Caractère base64 invalide' },
  });
  const ok = await appelerPont(entetes, enregistrement('TWE='));
  expect(ok.statut).toBe(200);
  expect(readFileSync(cheminLocal((ok.corps as { resultat: string }).resultat), 'utf8')).toBe('Ma');
  for (const corps of [
    { commande: 'inconnue', arguments: {} },
    { commande: 'enregistrer_fichier_local', arguments: { dossierApp: 'K', nomFichier: 'x', contenuBase64: '' } },
    { commande: 'ouvrir_url_externe', arguments: { url: 42 } },
  ]) {
    const r = await appelerPont(entetes, corps);
    expect(r.statut, JSON.stringify(corps)).toBe(400);
  }
  const refus = await appelerPont(entetes, { commande: 'ouvrir_url_externe', arguments: { url: 'HTTPS://wa.me/1' } });
  expect(refus.statut).toBe(422);
});

test('une seconde instance sur le même port s’arrête avec un message clair', async () => {
  const [programme, debut] = PROGRAMME_E2E;
  const instance = spawn(programme, [...debut, '--navigateur', '--port', String(PORT_E2E)], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let erreurs = '';
  let sortie = '';
  instance.stderr.on('data', (d: Buffer) => (erreurs += d.toString()));
  instance.stdout.on('data', (d: Buffer) => (sortie += d.toString()));
  const code = await new Promise<number | null>((resoudre) => instance.on('exit', resoudre));
  expect(code).not.toBe(0);
  expect(erreurs).toContain(`Le port ${PORT_E2E} est déjà utilisé`);
  expect(sortie).not.toContain('Adresse :');
});
