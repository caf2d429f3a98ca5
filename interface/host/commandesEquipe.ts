// The team-server commands as the interface calls them, each with the value it falls back to
// when no host is present (an ordinary browser, a phone).
import { trouverPontHote } from './pontHote';

export interface StatutServeurWifi {
  actif: boolean;
  ip: string;
  port: number;
  url_base: string;
  sessions: unknown[];
  revision: number;
  [champ: string]: unknown;
}

export interface ResultatSnapshot {
  ok: boolean;
  revision: number;
  [champ: string]: unknown;
}

export interface ResultatTirage {
  mutations: unknown[];
  sessions: unknown[];
  revision: number;
  [champ: string]: unknown;
}

export const PORT_WIFI_DEFAUT = 47820;

export function statutParDefaut(): StatutServeurWifi {
  return { actif: false, ip: '127.0.0.1', port: PORT_WIFI_DEFAUT, url_base: '', sessions: [], revision: 0 };
}

/** Results marked "text (JSON)" arrive as one text; an already parsed value is taken as is. */
function lireJson<T>(resultat: unknown): T {
  return (typeof resultat === 'string' ? JSON.parse(resultat) : resultat) as T;
}

export async function demarrerServeurWifi(port: number, snapshotJson: string): Promise<StatutServeurWifi> {
  const hote = trouverPontHote();
  if (!hote) return { ...statutParDefaut(), url_base: globalThis.location?.origin ?? '' };
  return lireJson<StatutServeurWifi>(await hote.invoke('demarrer_serveur_wifi', { port, snapshotJson }));
}

export async function arreterServeurWifi(): Promise<{ ok: true }> {
  const hote = trouverPontHote();
  if (hote) await hote.invoke('arreter_serveur_wifi', {});
  return { ok: true };
}

/** Never fails: the default status stands for a host that cannot answer. */
export async function etatServeurWifi(): Promise<StatutServeurWifi> {
  const hote = trouverPontHote();
  if (!hote) return statutParDefaut();
  try {
    return lireJson<StatutServeurWifi>(await hote.invoke('etat_serveur_wifi', {}));
  } catch {
    return statutParDefaut();
  }
}

export async function majSnapshotWifi(snapshotJson: string): Promise<ResultatSnapshot> {
  const hote = trouverPontHote();
  if (!hote) return { ok: false, revision: 0 };
  return lireJson<ResultatSnapshot>(await hote.invoke('maj_snapshot_wifi', { snapshotJson }));
}

export async function tirerMutationsWifi(): Promise<ResultatTirage> {
  const hote = trouverPontHote();
  if (!hote) return { mutations: [], sessions: [], revision: 0 };
  return lireJson<ResultatTirage>(await hote.invoke('tirer_mutations_wifi', {}));
}

/** The pulled changes up to `jusquA` are stored in the owner's database: the server may drop them. */
export async function confirmerMutationsWifi(jusquA: number): Promise<unknown> {
  const hote = trouverPontHote();
  if (!hote) return { ok: true };
  return lireJson<unknown>(await hote.invoke('confirmer_mutations_wifi', { jusqu_a: jusquA }));
}

export async function revoquerSessionWifi(token: string): Promise<{ ok: true }> {
  const hote = trouverPontHote();
  if (hote) await hote.invoke('revoquer_session_wifi', { token });
  return { ok: true };
}
