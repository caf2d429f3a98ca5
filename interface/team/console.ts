// The owner's team console without React: the server status, start and stop, the pull–apply–publish
// cycle every two seconds, device revocation. One instance belongs to the component that shows it.
import type { Structure } from '../profil/structure';
import { ACTIONS_JOURNAL, journaliser, type ActionJournal } from '../store';
import { construireSnapshot, empreinteDonnees } from './snapshot';
import {
  appliquerMutations,
  ECRITURES_STORE,
  lireMutation,
  lireTirage,
  stockerComptesRecus,
  stockerInvitationsRecues,
  type EcrituresTirage,
  type MutationEnAttente,
  type MutationLue,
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
  /** Records changed by pulled changes: recount, reload the lists. */
  surDonnees(): void;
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

export class ConsoleEquipe {
  private serveur: EtatServeurWifi = ETAT_SERVEUR_INITIAL;
  private basculeEnCours = false;
  /** Set while a cycle (or the start-up retry) runs: a trigger meeting it is dropped. */
  private traitementEnCours = false;
  /** Bumped by every start and stop: a cycle that straddles one does not touch the status. */
  private generation = 0;
  private minuterie: number | null = null;
  private detruite = false;
  private recus: Recus;
  private readonly alertees = new Set<MutationEnAttente['mutation']>();
  /** The data fingerprint of the last publication the server took; null: publish at the next cycle. */
  private dernierePublication: string | null = null;
  private filePublication: Promise<unknown> = Promise.resolve();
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
    if (this.recus.mutations.length > 0 || this.recus.comptes || this.recus.invitations) {
      await this.sousVerrou(() => this.stockerRecus());
    }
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
    const empreinte = await empreinteDonnees();
    const snapshot = await this.snapshot();
    const brut = await this.env.commandes.demarrer(PORT_SERVEUR_WIFI, snapshot);
    const etat = lireEtatServeur(brut);
    this.generation++;
    this.dernierePublication = empreinte;
    this.adopter(etat);
    if (etat.url_base !== '') this.env.surDemarrage(etat.url_base);
    await this.journaliser(ACTIONS_JOURNAL.DEMARRAGE_WIFI_LOCAL, etat.url_base, 'actif');
    const pareFeu = this.premierDemarrageWindows(brut) ? ` ${MESSAGES_CONSOLE.pareFeuWindows}` : '';
    this.env.surMessage(MESSAGES_CONSOLE.demarrage(etat.url_base) + pareFeu, 'succes');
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

  /**
   * Publishes a fresh snapshot at once (after a local change); rejects when the server did not take
   * it. Publications are made one after another, so an older snapshot never lands after a newer one.
   */
  publier(): Promise<void> {
    const travail = this.filePublication.then(async () => {
      const empreinte = await empreinteDonnees();
      await this.env.commandes.majSnapshot(await this.snapshot());
      this.dernierePublication = empreinte;
    });
    this.filePublication = travail.catch(() => undefined);
    return travail;
  }

  /**
   * Pull, apply, publish. Skipped when the server is stopped, without a host, or while a previous
   * cycle runs. A failure abandons the cycle; what was received is kept for the next one.
   */
  async cycle(): Promise<void> {
    if (this.detruite || !this.serveur.actif || !this.env.hotePresent() || this.traitementEnCours) return;
    const generation = this.generation;
    await this.sousVerrou(async () => {
      const tirage = lireTirage(await this.env.commandes.tirer());
      this.recevoir(tirage.mutations, tirage.comptesMaj, tirage.invitationsMaj);
      await this.stockerRecus();
      if (generation === this.generation && this.serveur.actif) this.rafraichirSessions(tirage.sessions, tirage.revision);
      // Until the server's account and invitation changes are stored here, a snapshot would undo them.
      if (this.recus.comptes || this.recus.invitations) return;
      if (this.dernierePublication === null || (await empreinteDonnees()) !== this.dernierePublication) await this.publier();
    });
  }

  /** An idle cycle changes nothing on screen: the screen is told only of a real change. */
  private rafraichirSessions(brutes: readonly unknown[] | null, revision: number | null): void {
    const sessions = brutes ? lireSessions(brutes) : this.serveur.sessions;
    const nouvelleRevision = revision ?? this.serveur.revision;
    if (nouvelleRevision === this.serveur.revision && JSON.stringify(sessions) === JSON.stringify(this.serveur.sessions)) return;
    this.serveur = { ...this.serveur, sessions, revision: nouvelleRevision };
    this.notifier();
  }

  private async sousVerrou(travail: () => Promise<void>): Promise<void> {
    if (this.traitementEnCours) return;
    this.traitementEnCours = true;
    try {
      await travail();
    } catch {
      // Abandoned: the next cycle starts afresh.
    } finally {
      this.traitementEnCours = false;
    }
  }

  private recevoir(mutations: readonly unknown[], comptes: readonly unknown[] | null, invitations: readonly unknown[] | null): void {
    if (mutations.length === 0 && !comptes && !invitations) return;
    for (const brute of mutations) {
      const lue = lireMutation(brute);
      if (lue.ok) this.recus.mutations.push({ mutation: lue.mutation, tentatives: 0, message: '' });
    }
    if (comptes) this.recus.comptes = comptes;
    if (invitations) this.recus.invitations = invitations;
    this.memoriserRecus();
  }

  private async stockerRecus(): Promise<void> {
    const avant = this.recus.mutations.length;
    let changees = false;
    if (avant > 0) {
      const bilan = await appliquerMutations(this.recus.mutations, this.env.ecritures ?? ECRITURES_STORE);
      this.recus.mutations = bilan.enAttente;
      changees = bilan.appliquees > 0;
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
    if (changees) this.env.surDonnees();
    if (avant !== this.recus.mutations.length) this.notifier();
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
    if (etat.actif && this.env.hotePresent()) this.demarrerMinuterie();
    else this.arreterMinuterie();
    this.notifier();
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
