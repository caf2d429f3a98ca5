import { defineConfig } from '@playwright/test';
import { PORT_E2E, JETON_E2E } from './e2e/constantes';

/** Tests that start the team server. */
const FICHIERS_EQUIPE = /equipe-(wifi|console)\.e2e\.ts$/;

export default defineConfig({
  testDir: 'e2e',
  testMatch: '**/*.e2e.ts',
  timeout: 60_000,
  workers: 2,
  // On CI a test that fails once is run again and reported as flaky, not hidden.
  retries: process.env.CI ? 1 : 0,
  reporter: [['list']],
  projects: [
    { name: 'interface', testIgnore: FICHIERS_EQUIPE },
    // Each team test starts a host of its own (e2e/hote-equipe.ts), but the team server's port range is
    // the machine's: one team test at a time, so that a server stopped and started again gets its port back.
    { name: 'equipe', testMatch: FICHIERS_EQUIPE, workers: 1 },
  ],
  outputDir: 'build/e2e-resultats',
  use: {
    baseURL: `http://127.0.0.1:${PORT_E2E}`,
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ],
    },
    locale: 'fr-FR',
    timezoneId: 'Africa/Brazzaville',
  },
  webServer: {
    command: 'scripts/serveur-e2e',
    url: `http://127.0.0.1:${PORT_E2E}/?jeton=${JETON_E2E}`,
    reuseExistingServer: false,
    // kovali.exe under Wine (scripts/tester-windows) needs Wine's own start first.
    timeout: process.env.KOVALI_E2E_WINE_PREFIXE ? 120_000 : 30_000,
    stdout: 'pipe',
  },
});
