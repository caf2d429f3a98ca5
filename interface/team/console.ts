// The owner's team console without React: the server status, start and stop, the pull–apply–publish
// cycle every two seconds, device revocation. One instance belongs to the component that shows it.
import type { Structure } from '../profil/structure';
import { ACTIONS_JOURNAL, DUREE_OPERATIONS_RECUES_MS, journaliser, oublierOperationsRecues, type ActionJournal } from '../store';
import { entreesDeCesChangements, stockeeCommeServie } from './deja-servi';
import { changementsDepuis, construireSnapshot, ecrireSnapshot, etatDonnees, lireDonneesSnapshot, type EtatDonnees } from './snapshot';
import {
  appliquerMutations,
  ECRITURES_STORE,
  lireMutation,
  lireTirage,
  stockerComptesRecus,
  stockerInvitationsRecues,
  type ChangementStocke,
  type EcrituresTirage,
  type MutationEnAttente,
  type MutationLue,
  type MutationStockee,
  type TirageLu,
} from './tirage';

export const PORT_SERVEUR_WIFI = 47820;
export const PERIODE_CYCLE_MS = 2000;
/** Attempts after which the owner is told that a received change keeps failing. */
export const TENTATIVES_AVANT_ALERTE = 3;
/** Where received changes wait until stored: they survive a reload of the interface. */
export const CLE_MODIFICATIONS_RECUES = 'kovali-equipe-modifications-recues';
/** Set once the Windows firewall notice has been shown on this computer. */
export const CLE_PARE_FEU_ANNONCE = 'kovali-equipe-pare-feu-annonce';

export const MESSAGES_CONSOLE = {
  navigateur:
    "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.",
  arret: 'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.',
  demarrage: (url: string) =>
    `Partage Wi-Fi local actif sur ${url}. Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.`,
  pareFeuWindows:
    "Windows peut vous demander d'autoriser KOVALI Moziba Pro dans son pare-feu : acceptez pour les réseaux privés, sinon les téléphones ne pourront pas se connecter.",
  echecBascule: (erreur: string) => `Impossible de basculer le serveur Wi-Fi local : ${erreur}`,
  revocation: (appareil: string) => `Appareil « ${appareil} » déconnecté et révoqué immédiatement.`,
  modificationBloquee: (m: MutationEnAttente) =>
    `Une modification envoyée par ${m.mutation.utilisateur} (table ${m.mutation.table}, fiche ${m.mutation.cle.slice(0, 10)}) n'a pas pu être enregistrée sur cet appareil : ${m.message} Elle est conservée et sera réessayée automatiquement.`,
  enAttente: (n: number) =>
    `${n} modification${n > 1 ? 's' : ''} reçue${n > 1 ? 's' : ''} des appareils en attente d'enregistrement sur cet appareil : nouvel essai à chaque cycle.`,
} as const;

/** A collaborator session as the console shows it. */
export interface SessionAffichee {
  readonly token: string;
  readonly identifiant: string;
  readonly nom_complet: string;
  readonly role: string;
  readonly device_label: string;
  readonly derniere_activite_ms: number;
}

export interface EtatServeurWifi {
  readonly actif: boolean;
  readonly ip: string;
  readonly port: number;
  readonly url_base: string;
  readonly sessions: readonly SessionAffichee[];
  readonly revision: number;
}

export const ETAT_SERVEUR_INITIAL: EtatServeurWifi = Object.freeze({
  actif: false,
  ip: '127.0.0.1',
  port: PORT_SERVEUR_WIFI,
  url_base: '',
  sessions: Object.freeze([]) as readonly SessionAffichee[],
  revision: 0,
});

const texte = (v: unknown): string => (typeof v === 'string' ? v : '');
const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const nombre = (v: unknown, defaut: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : defaut);

export function lireSessions(brutes: readonly unknown[]): SessionAffichee[] {
  return brutes.filter(estObjet).map((s) => ({
    token: texte(s.token),
    identifiant: texte(s.identifiant),
    nom_complet: texte(s.nom_complet),
    role: texte(s.role),
    device_label: texte(s.device_label),
    derniere_activite_ms: nombre(s.derniere_activite_ms, 0),
  }));
}

/** A host answer given as text (JSON) parsed, or as it is; text that is not JSON gives null. */
function lireJsonSansErreur(brut: unknown): unknown {
  if (typeof brut !== 'string') return brut;
  try {
    return JSON.parse(brut);
  } catch {
    return null;
  }
}

/** A host answer read as a status: text (JSON) or an object; anything else is the initial status. */
export function lireEtatServeur(brut: unknown): EtatServeurWifi {
  const v = lireJsonSansErreur(brut);
  if (!estObjet(v)) return ETAT_SERVEUR_INITIAL;
  return {
    actif: v.actif === true,
    ip: texte(v.ip) || ETAT_SERVEUR_INITIAL.ip,
    port: nombre(v.port, PORT_SERVEUR_WIFI),
    url_base: texte(v.url_base),
    sessions: Array.isArray(v.sessions) ? lireSessions(v.sessions) : [],
    revision: nombre(v.revision, 0),
  };
}

/** What the host kept aside at start-up because it could not read it, as French sentences. */
export function lireMisDeCote(brut: unknown): string[] {
  const v = lireJsonSansErreur(brut);
  return estObjet(v) && Array.isArray(v.mis_de_cote) ? v.mis_de_cote.filter((m): m is string => typeof m === 'string' && m !== '') : [];
}

/** "identifiant (appareil)": how a connected device is named in the journal and in messages. */
export function libelleAppareil(session: Pick<SessionAffichee, 'identifiant' | 'device_label'>): string {
  return `${session.identifiant} (${session.device_label})`;
}

/** Local time HH:MM:SS of an instant in milliseconds. */
export function heureActivite(ms: number): string {
  const d = new Date(ms);
  const deux = (n: number) => String(n).padStart(2, '0');
  return `${deux(d.getHours())}:${deux(d.getMinutes())}:${deux(d.getSeconds())}`;
}

/** The host's team commands, as answered (text or parsed JSON); each rejects with the host's text. */
export interface CommandesConsole {
  demarrer(port: number, snapshotJson: string): Promise<unknown>;
  arreter(): Promise<unknown>;
  etat(): Promise<unknown>;
  majSnapshot(snapshotJson: string): Promise<unknown>;
  tirer(): Promise<unknown>;
  /** The pulled changes up to `jusquA` are stored here: the server may drop them. */
  confirmer(jusquA: number): Promise<unknown>;
  revoquer(token: string): Promise<unknown>;
}

export type GenreMessageConsole = 'info' | 'succes' | 'erreur';

/** What the console needs from the screen that owns it, and what it tells it. */
export interface EnvironnementConsole {
  readonly commandes: CommandesConsole;
  hotePresent(): boolean;
  /** The acting account's identifier, for the journal. */
  utilisateur(): string;
  /** The profile in use, published when none is stored. */
  structure(): Structure;
  surEtat(etat: EtatConsole): void;
  surMessage(texte: string, genre: GenreMessageConsole): void;
  /** Records changed by pulled changes, as stored (null: not known in full): recount, update the lists. */
  surDonnees(changements: readonly ChangementStocke[] | null): void;
  /** Accounts changed by the server's updates. */
  surComptes(): void;
  /** The server started on `urlBase`: links shown must point at it. */
  surDemarrage(urlBase: string): void;
  readonly ecritures?: EcrituresTirage;
  readonly stockage?: Storage | null;
  readonly minuteries?: {
    setInterval(f: () => void, ms: number): number;
    clearInterval(id: number): void;
  };
  /** Failure reasons the host gives, as text. */
  texteErreur(erreur: unknown): string;
}

/** Everything the screen shows of the console. */
export interface EtatConsole {
  readonly serveur: EtatServeurWifi;
  readonly basculeEnCours: boolean;
  /** Received changes not stored yet. */
  readonly modificationsEnAttente: number;
}

interface Recus {
  mutations: MutationEnAttente[];
  comptes: readonly unknown[] | null;
  invitations: readonly unknown[] | null;
}

function lireRecus(stockage: Storage | null | undefined): Recus {
  const vide: Recus = { mutations: [], comptes: null, invitations: null };
  if (!stockage) return vide;
  try {
    const brut = stockage.getItem(CLE_MODIFICATIONS_RECUES);
    if (!brut) return vide;
    const v: unknown = JSON.parse(brut);
    if (!estObjet(v)) return vide;
    const mutations: MutationEnAttente[] = [];
    for (const e of Array.isArray(v.mutations) ? (v.mutations as unknown[]) : []) {
      if (!estObjet(e) || !estObjet(e.mutation)) continue;
      const m = e.mutation as Partial<MutationLue>;
      const lue = lireMutation(m.type === 'delete' ? { ...m, id: m.cle } : m);
      if (lue.ok) mutations.push({ mutation: lue.mutation, tentatives: nombre(e.tentatives, 0), message: texte(e.message) });
    }
    return {
      mutations,
      comptes: Array.isArray(v.comptes) ? (v.comptes as unknown[]) : null,
      invitations: Array.isArray(v.invitations) ? (v.invitations as unknown[]) : null,
    };
  } catch {
    return vide;
  }
}

/** Work run one piece after another; a failed piece is passed on to its caller, the next ones still run. */
class FileTravaux {
  private fin: Promise<unknown> = Promise.resolve();

  ajouter<T>(travail: () => Promise<T>): Promise<T> {
    const suite = this.fin.then(travail);
    this.fin = suite.catch(() => undefined);
    return suite;
  }
}

export class ConsoleEquipe {
  private serveur: EtatServeurWifi = ETAT_SERVEUR_INITIAL;
  private basculeEnCours = false;
  /** Cycles (pull, then store) run one after another, so that a change is never stored twice. */
  private readonly fileCycles = new FileTravaux();
  /** Publications too, so that an older snapshot never lands after a newer one. */
  private readonly filePublications = new FileTravaux();
  /**
   * A pull and the sending of a snapshot never overlap: a snapshot that left without a change the
   * server had just handed over would hide it from the phones until the next publication. Only these
   * short steps wait for each other; a publication reading the store does not hold the pulls back.
   */
  private readonly echanges = new FileTravaux();
  /** A cycle waiting its turn: triggers that meet it join it instead of queueing more. */
  private cycleAttendu: Promise<void> | null = null;
  /** Likewise for a publication: it reads the store when it starts, so it serves all who wait. */
  private publicationAttendue: { promesse: Promise<void>; forcee: boolean } | null = null;
  /** Changes received while a publication reads the store: laid over its snapshot, which may predate them. */
  private recuesPendantLecture: MutationLue[] | null = null;
  /** Counts the account and invitation changes received from the server. */
  private receptionsComptes = 0;
  /** Bumped by every start and stop: a cycle that straddles one does not touch the status. */
  private generation = 0;
  private minuterie: number | null = null;
  private detruite = false;
  private recus: Recus;
  private readonly alertees = new Set<MutationEnAttente['mutation']>();
  /** The data state of the last publication the server took; null: publish at the next cycle. */
  private dernierePublication: EtatDonnees | null = null;
  /** The last queue number the server was told is stored here (it ignores a lower one). */
  private confirmee = 0;
  /** Publications queued or under way: a cycle's writes may be missing from what they send. */
  private publicationsEnCours = 0;
  private readonly env: EnvironnementConsole;
  private readonly minuteries: NonNullable<EnvironnementConsole['minuteries']>;

  constructor(env: EnvironnementConsole) {
    this.env = env;
    this.minuteries = env.minuteries ?? {
      setInterval: (f, ms) => globalThis.setInterval(f, ms) as unknown as number,
      clearInterval: (id) => globalThis.clearInterval(id),
    };
    this.recus = lireRecus(env.stockage);
  }

  etat(): EtatConsole {
    return { serveur: this.serveur, basculeEnCours: this.basculeEnCours, modificationsEnAttente: this.recus.mutations.length };
  }

  serveurActif(): boolean {
    return this.serveur.actif;
  }

  /** Start-up: a server still running in the host shows as active; changes received earlier are stored. */
  async demarrer(): Promise<void> {
    // Marks of received changes are only needed while the server may hand them over again.
    void oublierOperationsRecues(new Date(Date.now() - DUREE_OPERATIONS_RECUES_MS).toISOString());
    if (this.env.hotePresent()) {
      let brut: unknown;
      try {
        brut = await this.env.commandes.etat();
      } catch {
        brut = null;
      }
      if (this.detruite) return;
      this.adopter(lireEtatServeur(brut));
    }
    if (this.aDesRecus()) await this.fileCycles.ajouter(() => this.stockerRecus()).catch(() => undefined);
    this.ajusterMinuterie();
  }

  /** Received changes, accounts or invitations not stored here yet. */
  private aDesRecus(): boolean {
    return this.recus.mutations.length > 0 || this.recus.comptes !== null || this.recus.invitations !== null;
  }

  detruire(): void {
    this.detruite = true;
    this.arreterMinuterie();
  }

  /** The start/stop button. */
  async basculer(): Promise<void> {
    if (this.basculeEnCours) return;
    if (!this.env.hotePresent()) {
      this.env.surMessage(MESSAGES_CONSOLE.navigateur, 'info');
      return;
    }
    this.basculeEnCours = true;
    this.notifier();
    try {
      if (this.serveur.actif) await this.arreterServeur();
      else await this.demarrerServeur();
    } catch (erreur) {
      this.env.surMessage(MESSAGES_CONSOLE.echecBascule(this.env.texteErreur(erreur)), 'erreur');
    } finally {
      this.basculeEnCours = false;
      this.notifier();
    }
  }

  private async arreterServeur(): Promise<void> {
    await this.env.commandes.arreter();
    this.generation++;
    this.adopter(ETAT_SERVEUR_INITIAL);
    await this.journaliser(ACTIONS_JOURNAL.ARRET_WIFI_LOCAL, 'serveur_lan', 'arrete');
    this.env.surMessage(MESSAGES_CONSOLE.arret, 'succes');
  }

  private async demarrerServeur(): Promise<void> {
    const empreinte = await etatDonnees();
    const snapshot = await this.snapshot();
    const brut = await this.env.commandes.demarrer(PORT_SERVEUR_WIFI, snapshot);
    const etat = lireEtatServeur(brut);
    this.generation++;
    this.dernierePublication = empreinte;
    this.adopter(etat);
    if (etat.url_base !== '') this.env.surDemarrage(etat.url_base);
    await this.journaliser(ACTIONS_JOURNAL.DEMARRAGE_WIFI_LOCAL, etat.url_base, 'actif');
    const pareFeu = this.premierDemarrageWindows(brut) ? ` ${MESSAGES_CONSOLE.pareFeuWindows}` : '';
    const misDeCote = lireMisDeCote(brut);
    // A file the host could not read after a crash, and kept aside: the owner must hear of it.
    if (misDeCote.length > 0) this.env.surMessage(`${misDeCote.join(' ')} ${MESSAGES_CONSOLE.demarrage(etat.url_base)}`, 'erreur');
    else this.env.surMessage(MESSAGES_CONSOLE.demarrage(etat.url_base) + pareFeu, 'succes');
  }

  /** The host says it runs on Windows, whose firewall asks the first time the port opens. */
  private premierDemarrageWindows(brut: unknown): boolean {
    const statut = lireJsonSansErreur(brut);
    if (!estObjet(statut) || statut.systeme !== 'windows') return false;
    const stockage = this.env.stockage;
    try {
      if (stockage?.getItem(CLE_PARE_FEU_ANNONCE) === '1') return false;
      stockage?.setItem(CLE_PARE_FEU_ANNONCE, '1');
    } catch {
      // Storage refused: the notice is repeated at the next start, which is harmless.
    }
    return true;
  }

  /** "Révoquer cet appareil": a failure leaves everything as it was, silently. */
  async revoquer(session: SessionAffichee): Promise<void> {
    try {
      await this.env.commandes.revoquer(session.token);
    } catch {
      return;
    }
    const appareil = libelleAppareil(session);
    await this.journaliser(ACTIONS_JOURNAL.REVOCATION_APPAREIL_WIFI, appareil, session.token.slice(0, 10));
    this.serveur = { ...this.serveur, sessions: this.serveur.sessions.filter((s) => s.token !== session.token) };
    this.notifier();
    this.env.surMessage(MESSAGES_CONSOLE.revocation(appareil), 'succes');
  }

  /** Publishes a fresh snapshot (after a local change); rejects when the server did not take it. */
  publier(): Promise<void> {
    return this.publication(true);
  }

  /**
   * A publication waiting its turn serves every caller that comes meanwhile; `forcee` publishes even
   * when the data fingerprint says the server already has it.
   */
  private publication(forcee: boolean): Promise<void> {
    const attendue = this.publicationAttendue;
    if (attendue) {
      attendue.forcee ||= forcee;
      return attendue.promesse;
    }
    const nouvelle = { forcee, promesse: Promise.resolve() };
    this.publicationsEnCours++;
    nouvelle.promesse = this.filePublications.ajouter(async () => {
      this.publicationAttendue = null;
      try {
        await this.publierMaintenant(nouvelle.forcee);
      } finally {
        this.publicationsEnCours--;
      }
    });
    this.publicationAttendue = nouvelle;
    return nouvelle.promesse;
  }

  private async publierMaintenant(forcee: boolean): Promise<void> {
    const pendantLecture: MutationLue[] = [];
    this.recuesPendantLecture = pendantLecture;
    const receptionsComptes = this.receptionsComptes;
    try {
      const empreinte = await etatDonnees();
      if (!forcee && empreinte.empreinte === this.dernierePublication?.empreinte) return;
      const lu = await lireDonneesSnapshot();
      const envoyee = await this.echanges.ajouter(async () => {
        // Accounts or invitations the server changed since the read, or not stored yet: this snapshot
        // would undo them there. The next cycle publishes, the fingerprint having moved.
        if (receptionsComptes !== this.receptionsComptes || this.recus.comptes || this.recus.invitations) {
          this.dernierePublication = null;
          return false;
        }
        const recuesAvant = new Set(pendantLecture);
        const enAttente = [...this.recus.mutations.map((e) => e.mutation).filter((m) => !recuesAvant.has(m)), ...pendantLecture];
        await this.env.commandes.majSnapshot(ecrireSnapshot(lu, { structureEnMemoire: this.env.structure(), enAttente }));
        return true;
      });
      if (envoyee) this.dernierePublication = empreinte;
    } finally {
      this.recuesPendantLecture = null;
    }
  }

  /**
   * Pull and store, then publish when the data changed. Skipped when the server is stopped or without
   * a host. A trigger that meets a running cycle is not lost: one cycle runs right after it, so a
   * change that arrived meanwhile is pulled at once rather than a period later; a publication under
   * way does not hold it back. A failure abandons the cycle; what was received is kept for the next one.
   */
  cycle(): Promise<void> {
    if (this.detruite) return Promise.resolve();
    if (!this.serveur.actif || !this.env.hotePresent()) return this.reessayerRecus();
    if (this.cycleAttendu) return this.cycleAttendu;
    const generation = this.generation;
    let publier = false;
    const attendu = this.fileCycles.ajouter(async () => {
      this.cycleAttendu = null;
      if (this.detruite || !this.serveur.actif) return;
      const tirage = await this.echanges.ajouter(async () => {
        const lu = lireTirage(await this.env.commandes.tirer());
        this.recevoir(lu.mutations, lu.comptesMaj, lu.invitationsMaj);
        return lu;
      });
      const stockees = await this.stockerRecus();
      await this.confirmer(tirage);
      if (generation === this.generation && this.serveur.actif) this.rafraichirSessions(tirage.sessions, tirage.revision);
      // Until the server's account and invitation changes are stored here, a snapshot would undo them.
      publier = !this.recus.comptes && !this.recus.invitations && !(await this.dejaServies(stockees));
    }).catch(() => {
      // Abandoned: the next cycle starts afresh.
    });
    // The next cycle may start while this one publishes.
    const complet = attendu.then(() => (publier ? this.publication(false).catch(() => undefined) : undefined));
    this.cycleAttendu = attendu;
    return complet;
  }

  /**
   * With the server stopped, what was received and not stored yet is still tried at each period,
   * until it is stored: a stop or a restart of the console never leaves a phone's change behind.
   */
  private reessayerRecus(): Promise<void> {
    if (!this.aDesRecus()) return Promise.resolve();
    if (this.cycleAttendu) return this.cycleAttendu;
    const attendu = this.fileCycles
      .ajouter(async () => {
        this.cycleAttendu = null;
        if (!this.detruite) await this.stockerRecus();
      })
      .catch(() => undefined);
    this.cycleAttendu = attendu;
    return attendu;
  }

  /** An idle cycle changes nothing on screen: the screen is told only of a real change. */
  private rafraichirSessions(brutes: readonly unknown[] | null, revision: number | null): void {
    const sessions = brutes ? lireSessions(brutes) : this.serveur.sessions;
    const nouvelleRevision = revision ?? this.serveur.revision;
    if (nouvelleRevision === this.serveur.revision && JSON.stringify(sessions) === JSON.stringify(this.serveur.sessions)) return;
    this.serveur = { ...this.serveur, sessions, revision: nouvelleRevision };
    this.notifier();
  }

  /**
   * Tells the server which pulled changes are stored: everything up to `jusquA`, or up to the first
   * one still waiting here (a change, or the accounts or invitations the server changed). A failure
   * leaves them queued there; they come again and land once.
   */
  private async confirmer(tirage: TirageLu): Promise<void> {
    if (tirage.jusquA === null) return;
    let jusqua = tirage.jusquA;
    const enAttente = [
      ...this.recus.mutations.map((e) => e.mutation.sequence),
      this.recus.comptes ? tirage.sequenceComptes : null,
      this.recus.invitations ? tirage.sequenceInvitations : null,
    ];
    for (const sequence of enAttente) {
      if (sequence !== null && sequence > 0 && sequence <= jusqua) jusqua = sequence - 1;
    }
    if (jusqua <= this.confirmee) return;
    await this.env.commandes.confirmer(jusqua);
    this.confirmee = jusqua;
  }

  private recevoir(mutations: readonly unknown[], comptes: readonly unknown[] | null, invitations: readonly unknown[] | null): void {
    if (mutations.length === 0 && !comptes && !invitations) return;
    // Changes not confirmed yet come with every pull: one still waiting here is not queued twice.
    const enAttente = new Set(this.recus.mutations.map((e) => e.mutation.op_uuid));
    for (const brute of mutations) {
      const lue = lireMutation(brute);
      if (!lue.ok || (lue.mutation.op_uuid !== '' && enAttente.has(lue.mutation.op_uuid))) continue;
      this.recus.mutations.push({ mutation: lue.mutation, tentatives: 0, message: '' });
      this.recuesPendantLecture?.push(lue.mutation);
    }
    if (comptes) this.recus.comptes = comptes;
    if (invitations) this.recus.invitations = invitations;
    if (comptes || invitations) this.receptionsComptes++;
    this.memoriserRecus();
  }

  /**
   * The changes this cycle stored are exactly what the server already serves, and nothing else
   * changed since the last publication: that publication, with them, still holds. Then the state
   * now counts as published, and no snapshot is sent (phones would download the same data again).
   */
  private async dejaServies(stockees: readonly MutationStockee[]): Promise<boolean> {
    const publiee = this.dernierePublication;
    if (!publiee || stockees.length === 0 || this.recus.mutations.length > 0 || this.publicationsEnCours > 0) return false;
    if (!stockees.every(stockeeCommeServie)) return false;
    const depuis = await changementsDepuis(publiee, stockees.length);
    if (!depuis || depuis.etat.annexes !== publiee.annexes || !entreesDeCesChangements(depuis.entrees, stockees)) return false;
    // A publication that started meanwhile read the store after these writes: it carries them.
    if (this.dernierePublication !== publiee || this.publicationsEnCours > 0) return false;
    this.dernierePublication = depuis.etat;
    return true;
  }

  /** Stores what was received; returns the changes stored. */
  private async stockerRecus(): Promise<MutationStockee[]> {
    const avant = this.recus.mutations.length;
    let stockees: MutationStockee[] = [];
    if (avant > 0) {
      const bilan = await appliquerMutations(this.recus.mutations, this.env.ecritures ?? ECRITURES_STORE);
      this.recus.mutations = bilan.enAttente;
      stockees = bilan.stockees;
      this.signalerBlocages(bilan.enAttente);
    }
    if (this.recus.comptes) {
      const r = await stockerComptesRecus(this.recus.comptes);
      if (r.ok) {
        this.recus.comptes = null;
        if (r.valeur > 0) this.env.surComptes();
      }
    }
    if (this.recus.invitations) {
      const r = await stockerInvitationsRecues(this.recus.invitations);
      if (r.ok) this.recus.invitations = null;
    }
    this.memoriserRecus();
    if (stockees.length > 0) {
      const changements = stockees.map((s) => s.stocke);
      this.env.surDonnees(changements.every((c) => c !== null) ? (changements as ChangementStocke[]) : null);
    }
    if (avant !== this.recus.mutations.length) this.notifier();
    this.ajusterMinuterie();
    return stockees;
  }

  private signalerBlocages(enAttente: readonly MutationEnAttente[]): void {
    const presentes = new Set(enAttente.map((e) => e.mutation));
    for (const m of this.alertees) if (!presentes.has(m)) this.alertees.delete(m);
    const nouvelle = enAttente.find((e) => e.tentatives >= TENTATIVES_AVANT_ALERTE && !this.alertees.has(e.mutation));
    if (!nouvelle) return;
    this.alertees.add(nouvelle.mutation);
    this.env.surMessage(MESSAGES_CONSOLE.modificationBloquee(nouvelle), 'erreur');
  }

  private memoriserRecus(): void {
    const stockage = this.env.stockage;
    if (!stockage) return;
    try {
      if (this.recus.mutations.length === 0 && !this.recus.comptes && !this.recus.invitations) stockage.removeItem(CLE_MODIFICATIONS_RECUES);
      else stockage.setItem(CLE_MODIFICATIONS_RECUES, JSON.stringify(this.recus));
    } catch {
      // Storage full or refused: the changes are still held in memory.
    }
  }

  private snapshot(): Promise<string> {
    return construireSnapshot({ structureEnMemoire: this.env.structure(), enAttente: this.recus.mutations.map((e) => e.mutation) });
  }

  private async journaliser(action: ActionJournal, cible: string, details: string): Promise<void> {
    await journaliser(this.env.utilisateur(), action, cible, details);
  }

  private adopter(etat: EtatServeurWifi): void {
    this.serveur = etat;
    this.ajusterMinuterie();
    this.notifier();
  }

  /** The period runs while the server does, and while received changes wait to be stored. */
  private ajusterMinuterie(): void {
    if ((this.serveur.actif && this.env.hotePresent()) || this.aDesRecus()) this.demarrerMinuterie();
    else this.arreterMinuterie();
  }

  private demarrerMinuterie(): void {
    if (this.minuterie !== null || this.detruite) return;
    this.minuterie = this.minuteries.setInterval(() => void this.cycle(), PERIODE_CYCLE_MS);
  }

  private arreterMinuterie(): void {
    if (this.minuterie === null) return;
    this.minuteries.clearInterval(this.minuterie);
    this.minuterie = null;
  }

  private notifier(): void {
    if (!this.detruite) this.env.surEtat(this.etat());
  }
}
