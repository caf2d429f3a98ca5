// A collaborator's phone as a thin client of the main device: its session, its copy of the data, the
// offline queue, the poll, conflicts and sign-out. One object per collaborator-mode page; all state
// lives here and is dropped at sign-out, except the offline queue, which waits for the next session.
import type { DemandeOperationEquipe, ResultatOperationEquipe } from '../screens/espace/ecritures';
import { instantIso, nouvelUuid } from '../store';
import { versionConflit, type ChoixConflit, type ConflitSync, type ResultatResolution } from './conflits';
import { connecterCollaborateur, rejoindreEquipe, type CompteConnu, type ResultatConnexion, type ResultatRejoindre, type SaisieConnexion } from './connexion';
import { ajouterALaFile, ecrireFileAttente, lireFileAttente, retirerAcceptee, retirerDeLaFile } from './file-attente';
import { libelleAppareil } from './libelle-appareil';
import { appliquerOperation, donneesPartagees, idCible, type OperationEquipe, type TablesEquipe } from './operation';
import { estObjet, texte, type ClientHttpEquipe, type ReponseMutation } from './protocole';
import type { Fiche } from '../store';

export const CLE_JETON_COLLABORATEUR = 'kovali-wifi-secondary-token';
export const PERIODE_SONDAGE_MS = 4000;

export const MESSAGES_COLLABORATEUR = {
  sessionInactive: 'Session Wi-Fi non active.',
  horsLigne: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
  conflit: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
  refusee: "Action refusée par l'appareil maître.",
  deconnexion: "Vous avez été déconnecté de l'équipe.",
  inactivite: "Session Wi-Fi expirée après 5 minutes d'inactivité.",
  arrierePlan: "Session Wi-Fi fermée après 5 minutes d'inactivité.",
} as const;

/** The signed-in account as the server exposes it (no salt, no derived values). */
export interface CompteCollaborateur {
  readonly id: string;
  readonly identifiant: string;
  readonly nom_complet: string;
  readonly role: string;
}

/** An operation the main device refused while the queue was sent: the user is told which and why. */
export interface RefusFile {
  readonly table: string;
  readonly id: string;
  readonly record: Record<string, unknown> | null;
  readonly message: string;
}

/** "La modification de la fiche « Awa » (Cotisations) n'a pas été acceptée par l'appareil maître : …" */
export function messageRefus(refus: RefusFile, nomModule: string, libelle: string): string {
  const action = refus.record ? 'La modification' : 'La suppression';
  return `${action} de la fiche « ${libelle} » (${nomModule}) n'a pas été acceptée par l'appareil maître : ${refus.message}`;
}

export interface EtatCollaborateur {
  readonly compte: CompteCollaborateur | null;
  /** The profile as the server sent it; the shell lays it over the defaults. */
  readonly structure: unknown;
  /** Null until a snapshot with tables was read in this session. */
  readonly tables: TablesEquipe | null;
  readonly enLigne: boolean;
  readonly enAttente: number;
  /** Conflicts the server reported and the conflict window has not taken yet. */
  readonly conflits: readonly ConflitSync[];
  readonly refus: readonly RefusFile[];
  /** Shown on the join screen: why the user is back there. */
  readonly messageAcces: string;
}

export interface DependancesCollaborateur {
  readonly http: ClientHttpEquipe;
  readonly tablesModules: readonly string[];
  readonly stockageLocal: Storage | undefined;
  readonly stockageSession: Storage | undefined;
  readonly deviceLabel?: string;
  readonly deriver?: (texte: string, selHex: string) => Promise<string>;
  readonly genererSel?: () => string;
}

function lireCompte(valeur: unknown): CompteCollaborateur | null {
  if (!estObjet(valeur)) return null;
  return { ...valeur, id: texte(valeur.id), identifiant: texte(valeur.identifiant), nom_complet: texte(valeur.nom_complet), role: texte(valeur.role) };
}

type Issue = 'envoyee' | 'stop';

interface BilanVidage {
  readonly issue: Issue;
  /** The answer to the one change the caller waits for, once it was settled. */
  readonly propre?: ResultatOperationEquipe;
}

const versionDe = (fiche: unknown): number | null => {
  const v = estObjet(fiche) ? fiche.version_enregistrement : undefined;
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 ? v : null;
};

/** The version an accepted upsert left on the server: the answer's, else (a resend answered idempotent) its own. */
function versionAcceptee(operation: OperationEquipe, recordServeur: unknown): number | null {
  if (operation.type !== 'upsert') return null;
  return versionDe(recordServeur) ?? versionDe(operation.record) ?? (operation.base_version ?? 0) + 1;
}

export class SessionCollaborateur {
  private etat: EtatCollaborateur;
  private readonly abonnes = new Set<() => void>();
  /** Invitation codes accepted on this page. */
  private readonly codesUtilises = new Set<string>();
  private tablesServeur: Readonly<Record<string, unknown>> | null = null;
  private etag: string | null = null;
  /** Bumped at each sign-in and sign-out: an answer for an older session is dropped. */
  private generation = 0;
  /** Writes run one piece at a time, in the order asked, so queue and sends never interleave. */
  private chaine: Promise<unknown> = Promise.resolve();
  private occupees = 0;
  /**
   * Snapshot reads run beside the writes, one at a time: a save never waits for a poll's download.
   * A read asked for while one runs is made once more after it.
   */
  private lecture: Promise<void> | null = null;
  private relire = false;
  /** Bumped by every change the server accepted: a snapshot read that began before it may not hold it. */
  private epoque = 0;
  private sondage: ReturnType<typeof setInterval> | null = null;
  private readonly deviceLabel: string;

  constructor(private readonly dep: DependancesCollaborateur) {
    this.deviceLabel = dep.deviceLabel ?? libelleAppareil();
    this.etat = {
      compte: null,
      structure: null,
      tables: null,
      enLigne: true,
      enAttente: lireFileAttente(dep.stockageLocal).length,
      conflits: [],
      refus: [],
      messageAcces: '',
    };
  }

  // --- observed by the screens ---

  readonly abonner = (rappel: () => void): (() => void) => {
    this.abonnes.add(rappel);
    return () => this.abonnes.delete(rappel);
  };

  readonly lireEtat = (): EtatCollaborateur => this.etat;

  private changer(partiel: Partial<EtatCollaborateur>): void {
    this.etat = { ...this.etat, ...partiel };
    for (const rappel of this.abonnes) rappel();
  }

  // --- token ---

  private jeton(): string {
    try {
      return this.dep.stockageSession?.getItem(CLE_JETON_COLLABORATEUR) ?? '';
    } catch {
      return '';
    }
  }

  private memoriserJeton(token: string | null): void {
    try {
      if (token === null) this.dep.stockageSession?.removeItem(CLE_JETON_COLLABORATEUR);
      else this.dep.stockageSession?.setItem(CLE_JETON_COLLABORATEUR, token);
    } catch {
      // Only the survival of the session across a reload is lost.
    }
  }

  // --- serialisation ---

  private enSerie<T>(travail: () => Promise<T>): Promise<T> {
    this.occupees++;
    const suite = this.chaine.then(travail, travail);
    this.chaine = suite.catch(() => undefined);
    return suite.finally(() => {
      this.occupees--;
    });
  }

  // --- start-up, sign-in, sign-out ---

  /** A token kept by this tab resumes its session when the server still knows it. */
  async demarrer(): Promise<void> {
    const token = this.jeton();
    if (token === '') return;
    await this.enSerie(async () => {
      const generation = this.generation;
      const r = await this.dep.http.snapshot(token, null);
      if (generation !== this.generation) return;
      const compte = r.type === 'snapshot' ? lireCompte(r.corps.compte) : null;
      if (r.type !== 'snapshot' || !compte) {
        this.memoriserJeton(null);
        this.changer({ messageAcces: r.type === 'snapshot' ? texte(r.corps.erreur) : r.type === 'inchange' ? '' : r.message });
        return;
      }
      this.generation++;
      this.changer({ compte, messageAcces: '' });
      this.adopterSnapshot(r.corps, r.etag);
    });
  }

  async rejoindre(code: string): Promise<ResultatRejoindre> {
    const r = await rejoindreEquipe(this.dep.http, code, this.deviceLabel);
    if (r.ok) this.codesUtilises.add(code);
    return r;
  }

  /** Whether this code was accepted on this page already: an invitation is good for one joining. */
  codeUtilise(code: string): boolean {
    return this.codesUtilises.has(code);
  }

  async connecter(connu: CompteConnu, saisie: SaisieConnexion, avantDerivation?: () => void): Promise<ResultatConnexion> {
    const r = await connecterCollaborateur(this.dep.http, connu, saisie, {
      deriver: this.dep.deriver,
      genererSel: this.dep.genererSel,
      deviceLabel: this.deviceLabel,
      avantDerivation,
    });
    if (r.type !== 'ok') return r;
    this.memoriserJeton(r.token);
    this.generation++;
    this.tablesServeur = null;
    this.etag = null;
    this.changer({ compte: lireCompte(r.compte), structure: r.structure, messageAcces: '', enLigne: true, conflits: [], refus: [] });
    void this.rafraichirEquipe();
    return r;
  }

  /** Sign-out by the user or by the idle watch: the server is told, the queue stays. */
  async deconnecter(message: string = MESSAGES_COLLABORATEUR.deconnexion): Promise<void> {
    const token = this.jeton();
    this.finSession(message);
    if (token !== '') await this.dep.http.deconnexion(token);
  }

  expirer(cause: 'inactivite' | 'arriere-plan'): Promise<void> {
    return this.deconnecter(cause === 'inactivite' ? MESSAGES_COLLABORATEUR.inactivite : MESSAGES_COLLABORATEUR.arrierePlan);
  }

  private finSession(message: string): void {
    this.memoriserJeton(null);
    this.arreterSondage();
    this.generation++;
    this.tablesServeur = null;
    this.etag = null;
    this.changer({
      compte: null,
      structure: null,
      tables: null,
      conflits: [],
      refus: [],
      enLigne: true,
      enAttente: lireFileAttente(this.dep.stockageLocal).length,
      messageAcces: message,
    });
  }

  // --- the poll ---

  /** Every 4 s while a collaborator is signed in; the owner of the session starts and stops it. */
  demarrerSondage(): void {
    this.arreterSondage();
    this.sondage = setInterval(() => this.sonder(), PERIODE_SONDAGE_MS);
  }

  arreterSondage(): void {
    if (this.sondage !== null) clearInterval(this.sondage);
    this.sondage = null;
  }

  /** One poll: skipped while earlier network work is still running, never stacked behind it. */
  sonder(): void {
    if (this.occupees > 0 || this.lecture !== null || !this.etat.compte || this.jeton() === '') return;
    void this.synchroniser();
  }

  /** The "Synchroniser" button and the poll: the queue first when it holds anything. */
  synchroniser(): Promise<void> {
    return lireFileAttente(this.dep.stockageLocal).length > 0 ? this.viderFileAttente() : this.rafraichirEquipe();
  }

  // --- reading the snapshot ---

  rafraichirEquipe(): Promise<void> {
    this.relire = true;
    this.lecture ??= this.lire().finally(() => {
      this.lecture = null;
    });
    return this.lecture;
  }

  private async lire(): Promise<void> {
    while (this.relire) {
      this.relire = false;
      await this.lireUneFois().catch(() => undefined);
    }
  }

  private async lireUneFois(): Promise<void> {
    const token = this.jeton();
    if (token === '' || !this.etat.compte) return;
    const generation = this.generation;
    const epoque = this.epoque;
    const r = await this.dep.http.snapshot(token, this.tablesServeur ? this.etag : null);
    if (generation !== this.generation) return;
    switch (r.type) {
      case 'revoque':
        this.finSession(r.message);
        return;
      case 'echec':
        this.changer({ enLigne: false });
        return;
      case 'inchange':
        this.changer({ enLigne: true });
        this.recalculer();
        return;
      case 'snapshot': {
        // Older than a change accepted meanwhile: adopting it would hide that change until the next poll.
        if (epoque !== this.epoque) {
          this.relire = true;
          return;
        }
        const compte = lireCompte(r.corps.compte);
        this.changer({ enLigne: true, ...(compte ? { compte } : {}) });
        this.adopterSnapshot(r.corps, r.etag);
      }
    }
  }

  private adopterSnapshot(corps: Readonly<Record<string, unknown>>, etag: string | null): void {
    if (corps.structure !== undefined) this.changer({ structure: corps.structure });
    if (!estObjet(corps.tables)) return;
    this.tablesServeur = corps.tables;
    this.etag = etag;
    this.recalculer();
  }

  /** Shared data = the last snapshot's tables with what is still queued replayed on them. */
  private recalculer(): void {
    const file = lireFileAttente(this.dep.stockageLocal);
    const tables = this.tablesServeur ? donneesPartagees(this.tablesServeur, this.dep.tablesModules, file) : this.etat.tables;
    this.changer({ enAttente: file.length, tables });
  }

  // --- writing ---

  /** The workspace's write on this device: sent at once, or queued while the main device is out of reach. */
  envoyerOperation = (demande: DemandeOperationEquipe): Promise<ResultatOperationEquipe> => {
    if (this.jeton() === '') return Promise.resolve({ ok: false, message: MESSAGES_COLLABORATEUR.sessionInactive });
    // A removal starts from the version shown, like a change: the owner's newer edit is not deleted unseen.
    const versionVue = demande.type === 'delete' ? versionDe(this.etat.tables?.[demande.table]?.find((f) => f.id === demande.id)) : null;
    const operation: OperationEquipe =
      demande.type === 'delete'
        ? {
            op_uuid: nouvelUuid(),
            type: 'delete',
            table: demande.table,
            id: demande.id,
            ...(versionVue !== null ? { base_version: versionVue } : {}),
            cree_le: instantIso(),
          }
        : {
            op_uuid: typeof demande.record.op_uuid === 'string' && demande.record.op_uuid !== '' ? demande.record.op_uuid : nouvelUuid(),
            type: 'upsert',
            table: demande.table,
            record: demande.record,
            ...(demande.base_version !== undefined ? { base_version: demande.base_version } : {}),
            cree_le: instantIso(),
          };
    return this.enSerie(() => this.envoyerMaintenant(operation));
  };

  private async envoyerMaintenant(operation: OperationEquipe): Promise<ResultatOperationEquipe> {
    const token = this.jeton();
    if (token === '' || !this.etat.compte) return { ok: false, message: MESSAGES_COLLABORATEUR.sessionInactive };
    // Queued changes go first, and this one joins them: it never overtakes an older change of its
    // record, and it starts from the version that older one started from.
    if (lireFileAttente(this.dep.stockageLocal).length > 0) {
      const enFile = this.mettreEnFile(operation);
      if (!enFile.ok) return enFile;
      const { propre } = await this.viderMaintenant(operation.op_uuid);
      if (propre?.ok) void this.rafraichirEquipe();
      return propre ?? enFile;
    }
    const generation = this.generation;
    const r = await this.dep.http.muter(token, operation, false);
    if (generation !== this.generation) return { ok: false, message: MESSAGES_COLLABORATEUR.sessionInactive };
    switch (r.type) {
      case 'revoque':
        this.finSession(r.message);
        return { ok: false, message: r.message };
      case 'hors-ligne':
        this.changer({ enLigne: false });
        return this.mettreEnFile(operation);
      case 'conflit':
        if (operation.type === 'upsert' && r.current) {
          this.ajouterConflits([this.conflitDe(operation, r.current)]);
          return { ok: false, conflit: true, message: MESSAGES_COLLABORATEUR.conflit };
        }
        return { ok: false, message: r.message };
      case 'refusee':
        return { ok: false, message: r.message };
      case 'reponse': {
        if (r.corps.ok !== true) return { ok: false, message: texte(r.corps.erreur) || MESSAGES_COLLABORATEUR.refusee };
        const record = estObjet(r.corps.record) ? r.corps.record : operation.record;
        this.epoque++;
        this.changer({ enLigne: true });
        this.appliquerAccepte(operation, record);
        // The change shows at once; the rest of the data follows without holding the save.
        void this.rafraichirEquipe();
        return record ? { ok: true, record } : { ok: true };
      }
    }
  }

  private mettreEnFile(operation: OperationEquipe): ResultatOperationEquipe {
    const ecrit = ajouterALaFile(this.dep.stockageLocal, operation);
    if (!ecrit.ok) return { ok: false, message: ecrit.message };
    this.recalculer();
    return operation.record
      ? { ok: true, horsLigne: true, record: operation.record, message: MESSAGES_COLLABORATEUR.horsLigne }
      : { ok: true, horsLigne: true, message: MESSAGES_COLLABORATEUR.horsLigne };
  }

  /** The accepted change shows at once, even if the refresh that follows fails. */
  private appliquerAccepte(operation: OperationEquipe, record: Record<string, unknown> | undefined): void {
    if (!this.tablesServeur) return;
    const tables: Record<string, Fiche[]> = {};
    for (const [table, liste] of Object.entries(this.tablesServeur)) if (Array.isArray(liste)) tables[table] = liste as Fiche[];
    appliquerOperation(tables, record && operation.type === 'upsert' ? { ...operation, record } : operation);
    this.tablesServeur = tables;
    this.recalculer();
  }

  private conflitDe(operation: OperationEquipe, current: Record<string, unknown>): ConflitSync {
    return { id: idCible(operation), table: operation.table, local: operation.record ?? {}, distant: current, source: 'wifi' };
  }

  /** One conflict per record: a later change of it in conflict holds the phone's latest version. */
  private ajouterConflits(nouveaux: readonly ConflitSync[]): void {
    if (nouveaux.length === 0) return;
    let conflits = this.etat.conflits;
    for (const c of nouveaux) conflits = [...conflits.filter((d) => d.table !== c.table || d.id !== c.id), c];
    this.changer({ conflits });
  }

  // --- the offline queue ---

  async viderFileAttente(): Promise<void> {
    const { issue } = await this.enSerie(() => this.viderMaintenant());
    if (issue === 'envoyee') await this.rafraichirEquipe();
  }

  /**
   * Sends the queue in order. Each settled operation (accepted, refused, in conflict) leaves the
   * stored queue at once, so a reload never sends it again; the first one that cannot reach the
   * main device stops the flush and stays, with everything after it. An accepted one shows in the
   * phone's data at once, even if the snapshot read that follows fails. `propre`: the operation
   * whose caller waits for its answer, given to it rather than listed among the refusals.
   */
  private async viderMaintenant(propre?: string): Promise<BilanVidage> {
    const token = this.jeton();
    if (token === '' || !this.etat.compte) return { issue: 'stop' };
    const generation = this.generation;
    const stockage = this.dep.stockageLocal;
    const conflits: ConflitSync[] = [];
    const refus: RefusFile[] = [];
    let issue: Issue = 'envoyee';
    let resultatPropre: ResultatOperationEquipe | undefined;
    for (const { op_uuid } of lireFileAttente(stockage)) {
      // Read again each time: an accepted operation moved the base of the later ones of its record.
      const operation = lireFileAttente(stockage).find((o) => o.op_uuid === op_uuid);
      if (!operation) continue;
      const r: ReponseMutation = await this.dep.http.muter(token, operation, false);
      if (generation !== this.generation) return { issue: 'stop' };
      if (r.type === 'revoque') {
        this.finSession(r.message);
        return { issue: 'stop' };
      }
      if (r.type === 'hors-ligne') {
        this.changer({ enLigne: false });
        issue = 'stop';
        break;
      }
      let resultat: ResultatOperationEquipe;
      if (r.type === 'conflit' && operation.type === 'upsert' && r.current) {
        retirerDeLaFile(stockage, new Set([op_uuid]));
        conflits.push(this.conflitDe(operation, r.current));
        resultat = { ok: false, conflit: true, message: MESSAGES_COLLABORATEUR.conflit };
      } else if (r.type === 'reponse' && r.corps.ok === true) {
        retirerAcceptee(stockage, operation, versionAcceptee(operation, r.corps.record));
        this.epoque++;
        this.changer({ enLigne: true });
        const record = estObjet(r.corps.record) ? r.corps.record : operation.record;
        this.appliquerAccepte(operation, record);
        resultat = record ? { ok: true, record } : { ok: true };
      } else {
        retirerDeLaFile(stockage, new Set([op_uuid]));
        const message = r.type === 'reponse' ? texte(r.corps.erreur) || MESSAGES_COLLABORATEUR.refusee : r.type === 'conflit' || r.type === 'refusee' ? r.message : MESSAGES_COLLABORATEUR.refusee;
        if (op_uuid !== propre) refus.push({ table: operation.table, id: idCible(operation), record: operation.record ?? null, message });
        resultat = { ok: false, message };
      }
      if (op_uuid === propre) resultatPropre = resultat;
    }
    this.ajouterConflits(conflits);
    if (refus.length > 0) this.changer({ refus: [...this.etat.refus, ...refus] });
    this.recalculer();
    return resultatPropre ? { issue, propre: resultatPropre } : { issue };
  }

  /** The user read the refusals. */
  oublierRefus(): void {
    this.changer({ refus: [] });
  }

  // --- conflicts ---

  /** The conflict window takes the new conflicts; "Reporter" there forgets them for good. */
  prendreConflits(): ConflitSync[] {
    const conflits = [...this.etat.conflits];
    if (conflits.length > 0) this.changer({ conflits: [] });
    return conflits;
  }

  /**
   * Settles a Wi-Fi conflict: "local" sends the local version over the server's, "distant" keeps the
   * server's. Either way the queued changes to that record are dropped.
   */
  async resoudreConflit(conflit: ConflitSync, choix: ChoixConflit): Promise<ResultatResolution> {
    await this.enSerie(() => this.resoudreMaintenant(conflit, choix));
    await this.rafraichirEquipe();
    return { ok: true, message: '' };
  }

  private async resoudreMaintenant(conflit: ConflitSync, choix: ChoixConflit): Promise<void> {
    const file = lireFileAttente(this.dep.stockageLocal);
    ecrireFileAttente(
      this.dep.stockageLocal,
      file.filter((o) => !(o.table === conflit.table && o.type === 'upsert' && idCible(o) === conflit.id)),
    );
    const token = this.jeton();
    if (choix === 'local' && token !== '') {
      const operation: OperationEquipe = {
        op_uuid: nouvelUuid(),
        type: 'upsert',
        table: conflit.table,
        record: { ...conflit.local },
        base_version: versionConflit(conflit.distant),
        cree_le: instantIso(),
      };
      const generation = this.generation;
      const r = await this.dep.http.muter(token, operation, true);
      if (generation !== this.generation) return;
      if (r.type === 'revoque') return this.finSession(r.message);
      if (r.type === 'reponse' && r.corps.ok === true) this.epoque++;
      // Kept as an ordinary change against the server's version: the choice survives an outage.
      if (r.type === 'hors-ligne') {
        this.changer({ enLigne: false });
        ajouterALaFile(this.dep.stockageLocal, operation);
      }
    }
    this.recalculer();
  }
}
