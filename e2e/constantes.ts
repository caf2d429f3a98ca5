import { join, resolve } from 'node:path';
// The host in browser mode that end-to-end tests run against.
// Each developer may run the suite on a port of their own (KOVALI_PORT_E2E).
export const PORT_E2E = Number(process.env.KOVALI_PORT_E2E ?? 47901);
export const JETON_E2E = 'eee0000000000000000000000000000000000000000000000000000000000eee';
export const DOSSIER_CAPTURES = 'build/captures';

// Under Wine (scripts/tester-windows) the host is kovali.exe in this prefix, and the paths it
// answers are Windows paths inside the prefix's drive C.
const WINE_PREFIXE = process.env.KOVALI_E2E_WINE_PREFIXE;
export const PROGRAMME_E2E: readonly [string, readonly string[]] = WINE_PREFIXE
  ? ['wine', ['build/windows/kovali.exe']]
  : ['build/kovali', []];

/** The folder the host saves documents into for this run: its profile's Documents. */
export const DOSSIER_DOCUMENTS = WINE_PREFIXE
  ? `${WINE_PREFIXE}/drive_c/users/${process.env.USER ?? ''}/Documents/KOVALI Moziba Pro`
  : resolve(`build/e2e-profil-${PORT_E2E}/Documents/KOVALI Moziba Pro`);

/** The file a save message names (« nom »), in the host's documents folder; null when it names none. */
export function fichierDuMessage(texte: string): string | null {
  const nom = /Fichier « (.+?) » enregistré dans le dossier /.exec(texte)?.[1];
  return nom === undefined ? null : join(DOSSIER_DOCUMENTS, nom);
}

// The host's answer as a path this machine can read.
export function cheminLocal(chemin: string): string {
  if (WINE_PREFIXE === undefined || !/^[A-Za-z]:\\/.test(chemin)) return chemin;
  return `${WINE_PREFIXE}/drive_${chemin[0].toLowerCase()}/${chemin.slice(3).replaceAll('\\', '/')}`;
}
