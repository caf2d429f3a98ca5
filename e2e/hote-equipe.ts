// The team tests run against a host of their own, started for each test on a free port with an empty
// profile. On the host the other tests share, a running team server would be adopted by every other
// test's window, whose console would then pull the phones' changes into its own store; and a server
// left running by one team test would greet the next as already started.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test as base } from './fixtures';
import { JETON_E2E, PROGRAMME_E2E } from './constantes';

function portLibre(): Promise<number> {
  return new Promise((ok, ko) => {
    const serveur = createServer();
    serveur.once('error', ko);
    serveur.listen(0, '127.0.0.1', () => {
      const adresse = serveur.address();
      const port = typeof adresse === 'object' && adresse ? adresse.port : 0;
      serveur.close(() => ok(port));
    });
  });
}

export const test = base.extend<{ hoteEquipe: string }>({
  // eslint-disable-next-line no-empty-pattern -- Playwright reads the fixture's dependencies from this pattern.
  hoteEquipe: async ({}, use) => {
    const profil = mkdtempSync(join(tmpdir(), 'kovali-e2e-equipe-'));
    const port = await portLibre();
    const [programme, arguments_] = PROGRAMME_E2E;
    const hote = spawn(programme, [...arguments_, '--navigateur', '--port', String(port)], {
      env: { ...process.env, KOVALI_JETON: JETON_E2E, USERPROFILE: profil, LOCALAPPDATA: join(profil, 'AppData') },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    const arrete = new Promise<void>((ok) => hote.once('exit', () => ok()));
    try {
      await new Promise<void>((ok, ko) => {
        hote.once('exit', (code) => ko(new Error(`L'hôte de l'équipe s'est arrêté au démarrage (code ${String(code)}).`)));
        hote.stdout.on('data', (d: Buffer) => {
          if (String(d).includes('Adresse')) ok();
        });
      });
      await use(`http://127.0.0.1:${port}`);
    } finally {
      hote.kill();
      await arrete;
      rmSync(profil, { recursive: true, force: true });
    }
  },
  baseURL: async ({ hoteEquipe }, use) => {
    await use(hoteEquipe);
  },
});

export { expect } from './fixtures';
