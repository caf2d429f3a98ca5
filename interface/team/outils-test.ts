// Test doubles for the phone's client: a storage in memory and a small team server that answers
// the way the main device's does (versions, 409, revocation, validators), reachable or not at will.
import type { Interroger } from './protocole';

export class StockageMemoire implements Storage {
  private readonly valeurs = new Map<string, string>();
  constructor(private readonly options: { panne?: boolean } = {}) {}
  get length() {
    return this.valeurs.size;
  }
  clear() {
    this.valeurs.clear();
  }
  key(i: number) {
    return [...this.valeurs.keys()][i] ?? null;
  }
  getItem(cle: string) {
    if (this.options.panne) throw new Error('stockage bloqué');
    return this.valeurs.get(cle) ?? null;
  }
  setItem(cle: string, valeur: string) {
    if (this.options.panne) throw new Error('quota');
    this.valeurs.set(cle, valeur);
  }
  removeItem(cle: string) {
    this.valeurs.delete(cle);
  }
}

type Fiche = Record<string, unknown> & { id: string };

export interface MutationRecue {
  readonly op_uuid: string;
  readonly type: string;
  readonly id: string;
  readonly force: boolean;
  readonly base_version?: number;
}

const json = (statut: number, corps: unknown, entetes: Record<string, string> = {}) =>
  new Response(JSON.stringify(corps), { status: statut, headers: { 'Content-Type': 'application/json', ...entetes } });

export class ServeurFactice {
  joignable = true;
  /** Snapshot reads fail as if the network dropped, while changes still go through. */
  snapshotsEnPanne = false;
  revoque = '';
  avecEtag = true;
  revision = 1;
  tables: Record<string, Fiche[]> = { module1: [] };
  readonly recues: MutationRecue[] = [];
  readonly snapshots: { ifNoneMatch: string | null; statut: number }[] = [];
  /** op_uuids applied: a resend is answered as done, without applying it again. */
  readonly appliquees = new Set<string>();
  /** op_uuids whose answer is lost on the way back: applied, yet the phone hears nothing. */
  readonly reponsesPerdues = new Set<string>();
  /** op_uuid → answer to give instead of applying the change. */
  readonly refus = new Map<string, { statut: number; erreur: string }>();
  /** While set, mutations wait for it before being answered. */
  private barriere: Promise<void> | null = null;
  /** While set, snapshots are read at once but wait for it before being answered. */
  private barriereSnapshots: Promise<void> | null = null;
  /** Called when a mutation arrives, before it waits at the barrier. */
  surMutation: ((op: MutationRecue) => void) | null = null;

  bloquer(): () => void {
    let lever = () => {};
    this.barriere = new Promise((r) => {
      lever = r;
    });
    return () => {
      this.barriere = null;
      lever();
    };
  }

  bloquerSnapshots(): () => void {
    let lever = () => {};
    this.barriereSnapshots = new Promise((r) => {
      lever = r;
    });
    return () => {
      this.barriereSnapshots = null;
      lever();
    };
  }

  readonly interroger: Interroger = async (adresse, init) => {
    if (!this.joignable) throw new TypeError('Failed to fetch');
    const entetes = new Headers(init.headers);
    const chemin = adresse.split('?')[0];
    const corps = typeof init.body === 'string' ? (JSON.parse(init.body) as Record<string, unknown>) : {};
    if (chemin === '/api/wifi/logout') return json(200, { ok: true });
    if (this.revoque && (chemin === '/api/wifi/snapshot' || chemin === '/api/wifi/mutate')) return json(401, { ok: false, erreur: this.revoque });
    if (chemin === '/api/wifi/snapshot') {
      if (this.snapshotsEnPanne) throw new TypeError('Failed to fetch');
      const etag = `"r${this.revision}"`;
      const demande = entetes.get('If-None-Match');
      if (this.avecEtag && demande === etag) {
        this.snapshots.push({ ifNoneMatch: demande, statut: 304 });
        return new Response(null, { status: 304 });
      }
      this.snapshots.push({ ifNoneMatch: demande, statut: 200 });
      const corpsSnapshot = { ok: true, compte: { id: 'c1', identifiant: 'awa', nom_complet: 'Awa', role: 'gestionnaire' }, revision: this.revision, structure: { nomOrganisme: 'Tontine' }, tables: structuredClone(this.tables) };
      const reponse = json(200, corpsSnapshot, this.avecEtag ? { ETag: etag } : {});
      if (this.barriereSnapshots) await this.barriereSnapshots;
      return reponse;
    }
    if (chemin === '/api/wifi/mutate') return this.muter(corps);
    return new Response('Not Found', { status: 404 });
  };

  private async muter(corps: Record<string, unknown>): Promise<Response> {
    const record = (corps.record ?? {}) as Fiche;
    const recue: MutationRecue = {
      op_uuid: String(corps.op_uuid),
      type: String(corps.type),
      id: String(corps.type === 'delete' ? corps.id : record.id),
      force: corps.force === true,
      ...(typeof corps.base_version === 'number' ? { base_version: corps.base_version } : {}),
    };
    this.surMutation?.(recue);
    if (this.barriere) await this.barriere;
    if (!this.joignable) throw new TypeError('Failed to fetch');
    this.recues.push(recue);
    if (this.appliquees.has(recue.op_uuid)) return json(200, { ok: true, idempotent: true, revision: this.revision });
    const refus = this.refus.get(recue.op_uuid);
    if (refus) return json(refus.statut, { ok: false, erreur: refus.erreur });
    const table = (this.tables[String(corps.table)] ??= []);
    const stockee = table.find((f) => f.id === recue.id);
    const actuelle = typeof stockee?.version_enregistrement === 'number' ? stockee.version_enregistrement : 1;
    if (stockee && recue.base_version !== undefined && !recue.force && recue.base_version < actuelle) {
      return json(409, { ok: false, conflict: true, erreur: 'Conflit de version : cette fiche a été modifiée ailleurs.', current: stockee, revision: this.revision });
    }
    this.appliquees.add(recue.op_uuid);
    if (this.reponsesPerdues.has(recue.op_uuid)) {
      this.reponsesPerdues.delete(recue.op_uuid);
      this.appliquer(recue, record, stockee, actuelle, String(corps.table));
      throw new TypeError('Failed to fetch');
    }
    return this.appliquer(recue, record, stockee, actuelle, String(corps.table));
  }

  private appliquer(recue: MutationRecue, record: Fiche, stockee: Fiche | undefined, actuelle: number, nomTable: string): Response {
    const table = (this.tables[nomTable] ??= []);
    if (recue.type === 'delete') {
      this.tables[nomTable] = table.filter((f) => f.id !== recue.id);
      this.revision++;
      return json(200, { ok: true, revision: this.revision });
    }
    const nouvelle = stockee ? Math.max(actuelle, recue.base_version ?? 0) + 1 : 1;
    const stampee = { ...record, version_enregistrement: nouvelle, op_uuid: recue.op_uuid };
    if (stockee) table.splice(table.indexOf(stockee), 1, stampee);
    else table.push(stampee);
    this.revision++;
    return json(200, { ok: true, record: stampee, revision: this.revision });
  }
}
