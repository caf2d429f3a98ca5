// What the owner's device publishes to its team server: the data phones read, and a cheap
// fingerprint that tells whether a new publication is needed.
import type { InvitationEquipe } from '../access/invitation';
import { TABLES_MODULES } from '../catalogue';
import { DESCRIPTEUR_APPLICATION } from '../descripteur';
import { fusionnerStructure, type Structure } from '../profil/structure';
import {
  ACTIONS_JOURNAL,
  CLE_INVITATIONS_EQUIPE,
  CLE_STRUCTURE,
  empreinteSha256,
  enLecture,
  TABLE_COMPTES,
  TABLE_JOURNAL,
  TABLE_META,
  TABLE_PARAMETRES,
  sansClesIndex,
  type Fiche,
  type LigneCleValeur,
  type TransactionLecture,
} from '../store';
import type { EntreeJournal } from '../store/journal';
import { lireTombstonesDans } from '../store/tombstones';
import type { MutationLue } from './tirage';

export interface SourcesSnapshot {
  /** The profile in use, published when none is stored. */
  readonly structureEnMemoire: Structure;
  /** Published when no invitation list is stored. */
  readonly invitationsEnMemoire?: readonly InvitationEquipe[];
  /** Pulled changes not stored yet: laid over the tables so that phones keep seeing them. */
  readonly enAttente?: readonly MutationLue[];
}

function avecExpirationMs(invitation: Record<string, unknown>): Record<string, unknown> {
  if (typeof invitation.expire_le_ms === 'number') return invitation;
  const ms = typeof invitation.expire_le === 'string' ? Date.parse(invitation.expire_le) : Number.NaN;
  return Number.isFinite(ms) ? { ...invitation, expire_le_ms: ms } : invitation;
}

function appliquerEnAttente(tables: Record<string, Fiche[]>, enAttente: readonly MutationLue[]): void {
  for (const m of enAttente) {
    const liste = tables[m.table];
    if (!liste) continue;
    if (m.type === 'upsert') {
      const i = liste.findIndex((f) => f.id === m.cle);
      if (i >= 0) liste[i] = m.record as Fiche;
      else liste.push(m.record as Fiche);
    } else {
      tables[m.table] = liste.filter((f) => f.id !== m.cle);
    }
  }
}

/** What a snapshot is made of, read from the store in one transaction. */
export interface DonneesSnapshot {
  readonly structure: LigneCleValeur | undefined;
  readonly comptes: unknown[];
  readonly invitations: LigneCleValeur | undefined;
  readonly tombstones: unknown[];
  readonly contenus: Fiche[][];
}

/** The slow half of a snapshot: every module record is read. */
export function lireDonneesSnapshot(): Promise<DonneesSnapshot> {
  return enLecture([TABLE_PARAMETRES, TABLE_COMPTES, TABLE_META, ...TABLES_MODULES], async (tx) => {
    const [structure, comptes, invitations, tombstones, ...contenus] = await Promise.all([
      tx.objectStore(TABLE_PARAMETRES).get(CLE_STRUCTURE) as Promise<LigneCleValeur | undefined>,
      tx.objectStore(TABLE_COMPTES).getAll(),
      tx.objectStore(TABLE_META).get(CLE_INVITATIONS_EQUIPE) as Promise<LigneCleValeur | undefined>,
      lireTombstonesDans(tx),
      ...TABLES_MODULES.map((table) => tx.objectStore(table).getAll() as Promise<Fiche[]>),
    ]);
    return { structure, comptes, invitations, tombstones, contenus };
  });
}

/** The snapshot as JSON text, from what was read and the changes laid over it, in their order. */
export function ecrireSnapshot(lu: DonneesSnapshot, sources: SourcesSnapshot): string {
  const tables: Record<string, Fiche[]> = {};
  TABLES_MODULES.forEach((table, i) => {
    tables[table] = (lu.contenus[i] ?? []).filter((f) => f.est_formation !== true).map(sansClesIndex);
  });
  if (sources.enAttente && sources.enAttente.length > 0) appliquerEnAttente(tables, sources.enAttente);
  const invitations: unknown[] = Array.isArray(lu.invitations?.valeur)
    ? (lu.invitations.valeur as unknown[])
    : [...(sources.invitationsEnMemoire ?? [])];
  return JSON.stringify({
    app_nom: DESCRIPTEUR_APPLICATION.nom,
    app_version: DESCRIPTEUR_APPLICATION.version,
    identifiant_paquet: DESCRIPTEUR_APPLICATION.identifiantPaquet,
    structure: lu.structure ? fusionnerStructure(lu.structure.valeur) : sources.structureEnMemoire,
    comptes: lu.comptes,
    invitations: invitations.map((i) => (i !== null && typeof i === 'object' ? avecExpirationMs(i as Record<string, unknown>) : i)),
    tables,
    tombstones: lu.tombstones,
  });
}

/** The snapshot as JSON text, read fresh from the store in one transaction. */
export async function construireSnapshot(sources: SourcesSnapshot): Promise<string> {
  return ecrireSnapshot(await lireDonneesSnapshot(), sources);
}

/** The console's own entries say nothing about the published data. */
const ACTIONS_SANS_DONNEES: ReadonlySet<string> = new Set([
  ACTIONS_JOURNAL.DEMARRAGE_WIFI_LOCAL,
  ACTIONS_JOURNAL.ARRET_WIFI_LOCAL,
  ACTIONS_JOURNAL.REVOCATION_APPAREIL_WIFI,
]);
const ENTREES_SANS_DONNEES_MAX = 64;

/** An entry that tells of a change to the published data. */
const entreeDeDonnees = (entree: EntreeJournal): boolean => !ACTIONS_SANS_DONNEES.has(entree.action);

/** What a publication was made from: the fingerprint, with its parts a later check needs. */
export interface EtatDonnees {
  readonly empreinte: string;
  /** The journal's last data entry then (its id), null for none. */
  readonly entree: string | null;
  /** Fingerprint of the accounts and invitations, read whole. */
  readonly annexes: string;
}

async function derniereEntreeDeDonnees(tx: TransactionLecture): Promise<EntreeJournal | null> {
  let curseur = await tx.objectStore(TABLE_JOURNAL).index('horodatage').openCursor(null, 'prev');
  for (let sautees = 0; curseur && sautees < ENTREES_SANS_DONNEES_MAX; sautees++) {
    const entree = curseur.value as EntreeJournal;
    if (entreeDeDonnees(entree)) return entree;
    curseur = await curseur.continue();
  }
  return curseur ? (curseur.value as EntreeJournal) : null;
}

async function lireEtatDans(tx: TransactionLecture): Promise<EtatDonnees> {
  const [derniere, comptes, invitations] = await Promise.all([
    derniereEntreeDeDonnees(tx),
    tx.objectStore(TABLE_COMPTES).getAll(),
    tx.objectStore(TABLE_META).get(CLE_INVITATIONS_EQUIPE) as Promise<LigneCleValeur | undefined>,
  ]);
  const annexes = `${JSON.stringify(comptes)}|${JSON.stringify(invitations?.valeur ?? null)}`;
  return {
    empreinte: empreinteSha256(`${derniere?.id ?? ''}|${derniere?.hash_courant ?? ''}|${annexes}`),
    entree: derniere?.id ?? null,
    annexes: empreinteSha256(annexes),
  };
}

/**
 * Changes to records, tombstones and the profile are all journalled; accounts and invitations are
 * read whole (a few rows). Equal fingerprints mean the last publication still holds.
 */
export function etatDonnees(): Promise<EtatDonnees> {
  return enLecture([TABLE_JOURNAL, TABLE_COMPTES, TABLE_META], lireEtatDans);
}

/** The data state now and the data entries journalled since a publication's, oldest first. */
export interface ChangementsDepuis {
  readonly etat: EtatDonnees;
  readonly entrees: readonly EntreeJournal[];
}

/**
 * The journal's data entries written after `depuis` was read, in one read with the state now; null
 * when there are more than `maximum` or `depuis`'s last entry is no longer found (it cannot be told
 * what changed).
 */
export function changementsDepuis(depuis: EtatDonnees, maximum: number): Promise<ChangementsDepuis | null> {
  return enLecture([TABLE_JOURNAL, TABLE_COMPTES, TABLE_META], async (tx) => {
    const entrees: EntreeJournal[] = [];
    let curseur = await tx.objectStore(TABLE_JOURNAL).index('horodatage').openCursor(null, 'prev');
    let sautees = 0;
    while (curseur) {
      const entree = curseur.value as EntreeJournal;
      if (entree.id === depuis.entree) break;
      if (entreeDeDonnees(entree)) {
        if (entrees.length === maximum) return null;
        entrees.push(entree);
      } else if (++sautees > ENTREES_SANS_DONNEES_MAX) {
        return null;
      }
      curseur = await curseur.continue();
    }
    if (!curseur && depuis.entree !== null) return null;
    const etat = await lireEtatDans(tx);
    return { etat, entrees: entrees.reverse() };
  });
}
