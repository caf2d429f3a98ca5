// The phone's calls to the main device's team server, and how their answers are read. Same origin as
// the page; the session token travels as a Bearer header.
import type { OperationEquipe } from './operation';

export type Interroger = (adresse: string, init: RequestInit) => Promise<Response>;

/** A server that accepted the connection and then hangs must not freeze the phone's queue. */
export const DELAI_REQUETE_MS = 20_000;

export const MESSAGES_PROTOCOLE = {
  reseau: 'Réseau Wi-Fi temporairement inaccessible.',
  snapshotRevoque: 'Session expirée ou révoquée par le Propriétaire.',
  mutationRevoquee: 'Session révoquée ou expirée.',
  mutationRefusee: 'Action refusée pour votre rôle.',
  conflit: 'Conflit de version.',
} as const;

type Objet = Record<string, unknown>;

export function estObjet(valeur: unknown): valeur is Objet {
  return valeur !== null && typeof valeur === 'object' && !Array.isArray(valeur);
}

export function texte(valeur: unknown): string {
  return typeof valeur === 'string' ? valeur : '';
}

/** The answer's `erreur` when it has one, else the given default. */
function erreurOu(corps: unknown, defaut: string): string {
  const e = estObjet(corps) ? texte(corps.erreur) : '';
  return e !== '' ? e : defaut;
}

async function lireJson(reponse: Response): Promise<{ ok: true; corps: unknown } | { ok: false }> {
  try {
    return { ok: true, corps: JSON.parse(await reponse.text()) };
  } catch {
    return { ok: false };
  }
}

export type ReponseJson = { type: 'reponse'; statut: number; corps: unknown } | { type: 'injoignable' };

export type ReponseSnapshot =
  | { type: 'snapshot'; corps: Objet; etag: string | null }
  | { type: 'inchange' }
  | { type: 'revoque'; message: string }
  | { type: 'echec'; message: string };

export type ReponseMutation =
  | { type: 'revoque'; message: string }
  | { type: 'refusee'; message: string }
  | { type: 'conflit'; current: Objet | null; message: string }
  | { type: 'reponse'; corps: Objet }
  | { type: 'hors-ligne' };

export class ClientHttpEquipe {
  constructor(
    private readonly interroger: Interroger,
    private readonly delaiMs = DELAI_REQUETE_MS,
  ) {}

  private async envoyer(adresse: string, init: RequestInit): Promise<Response | null> {
    const abandon = new AbortController();
    const minuterie = setTimeout(() => abandon.abort(), this.delaiMs);
    try {
      return await this.interroger(adresse, { ...init, signal: abandon.signal });
    } catch {
      return null;
    } finally {
      clearTimeout(minuterie);
    }
  }

  /** A POST or GET whose JSON answer is read whatever its status; no answer or no JSON is unreachable. */
  private async json(adresse: string, init: RequestInit): Promise<ReponseJson> {
    const reponse = await this.envoyer(adresse, init);
    if (!reponse) return { type: 'injoignable' };
    const lu = await lireJson(reponse);
    return lu.ok ? { type: 'reponse', statut: reponse.status, corps: lu.corps } : { type: 'injoignable' };
  }

  rejoindre(code: string, deviceLabel: string): Promise<ReponseJson> {
    return this.json('/api/wifi/rejoindre', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify({ code: code.trim(), device_label: deviceLabel }),
    });
  }

  sel(identifiant: string): Promise<ReponseJson> {
    const cle = encodeURIComponent(identifiant.trim().toLowerCase());
    return this.json(`/api/wifi/salt?identifiant=${cle}`, { method: 'GET', headers: { Accept: 'application/json' }, cache: 'no-store' });
  }

  connexion(corps: Readonly<Record<string, string>>): Promise<ReponseJson> {
    return this.json('/api/wifi/login', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify(corps),
    });
  }

  /**
   * With the validator of the last snapshot, an unchanged snapshot answers 304 and costs almost
   * nothing; a server that sends no validator is simply read in full each time.
   */
  async snapshot(token: string, etag: string | null): Promise<ReponseSnapshot> {
    const entetes: Record<string, string> = { Accept: 'application/json', Authorization: `Bearer ${token}` };
    if (etag) entetes['If-None-Match'] = etag;
    const reponse = await this.envoyer('/api/wifi/snapshot', { method: 'GET', headers: entetes, cache: 'no-store' });
    if (!reponse) return { type: 'echec', message: MESSAGES_PROTOCOLE.reseau };
    if (reponse.status === 304) return etag ? { type: 'inchange' } : { type: 'echec', message: MESSAGES_PROTOCOLE.reseau };
    const lu = await lireJson(reponse);
    if (reponse.status === 401 || reponse.status === 403) {
      return { type: 'revoque', message: erreurOu(lu.ok ? lu.corps : null, MESSAGES_PROTOCOLE.snapshotRevoque) };
    }
    if (!lu.ok || !estObjet(lu.corps)) return { type: 'echec', message: MESSAGES_PROTOCOLE.reseau };
    if (lu.corps.ok !== true) return { type: 'echec', message: erreurOu(lu.corps, MESSAGES_PROTOCOLE.reseau) };
    return { type: 'snapshot', corps: lu.corps, etag: reponse.headers.get('ETag') };
  }

  async muter(token: string, operation: OperationEquipe, force: boolean): Promise<ReponseMutation> {
    const reponse = await this.json('/api/wifi/mutate', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ ...operation, force }),
    });
    // 503: the owner's computer could not save it. The change stays queued, under the same
    // op_uuid, and its resend is idempotent.
    if (reponse.type === 'injoignable' || reponse.statut === 503) return { type: 'hors-ligne' };
    const { statut, corps } = reponse;
    if (statut === 401) return { type: 'revoque', message: erreurOu(corps, MESSAGES_PROTOCOLE.mutationRevoquee) };
    if (statut === 403) return { type: 'refusee', message: erreurOu(corps, MESSAGES_PROTOCOLE.mutationRefusee) };
    if (statut === 409) {
      const current = estObjet(corps) && estObjet(corps.current) ? corps.current : null;
      return { type: 'conflit', current, message: erreurOu(corps, MESSAGES_PROTOCOLE.conflit) };
    }
    return { type: 'reponse', corps: estObjet(corps) ? corps : {} };
  }

  async deconnexion(token: string): Promise<void> {
    await this.envoyer('/api/wifi/logout', { method: 'POST', headers: { Authorization: `Bearer ${token}` } });
  }
}
