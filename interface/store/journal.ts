// The append-only audit journal: each entry carries the SHA-256 of its content chained to its predecessor's.
import { dansTransaction, enLecture, TABLE_JOURNAL, type TransactionEcriture, type TransactionLecture } from './base';
import { nouveauControleur, type ControleurContenu } from './controle-journal';
import { empreinteSha256 } from './empreinte';
import { instantIso, nouvelUuid } from './identifiants';
import { ErreurStore, executer, type ResultatStore } from './resultat';

/** The complete list of action names: no other name is ever written. */
export const ACTIONS_JOURNAL = {
  CREATION: 'CREATION',
  MODIFICATION: 'MODIFICATION',
  SUPPRESSION_GROUPEE: 'SUPPRESSION_GROUPEE',
  // The records of a deletion put back, as they were, by its "Annuler" in the seconds after it.
  ANNULATION_SUPPRESSION: 'ANNULATION_SUPPRESSION',
  SYNC_TOMBSTONES: 'SYNC_TOMBSTONES',
  GENERATION_EXEMPLES: 'GENERATION_EXEMPLES',
  EFFACEMENT_EXEMPLES: 'EFFACEMENT_EXEMPLES',
  RESTAURATION_SAUVEGARDE: 'RESTAURATION_SAUVEGARDE',
  CONFLIT_RESOLU_LOCAL: 'CONFLIT_RESOLU_LOCAL',
  CONFLIT_RESOLU_DISTANT: 'CONFLIT_RESOLU_DISTANT',
  INITIALISATION: 'INITIALISATION',
  MAJ_PARAMETRES: 'MAJ_PARAMETRES',
  DEMARRAGE_WIFI_LOCAL: 'DEMARRAGE_WIFI_LOCAL',
  ARRET_WIFI_LOCAL: 'ARRET_WIFI_LOCAL',
  AJOUT_COLLABORATEUR: 'AJOUT_COLLABORATEUR',
  REVOCATION_COLLAB: 'REVOCATION_COLLAB',
  REACTIVATION_COLLAB: 'REACTIVATION_COLLAB',
  REVOCATION_APPAREIL_WIFI: 'REVOCATION_APPAREIL_WIFI',
  INVITATION_VALIDEE: 'INVITATION_VALIDEE',
  // One summary per sync package import, so the journal explains the rows it added or replaced.
  IMPORT_PAQUET_SYNC: 'IMPORT_PAQUET_SYNC',
} as const;

export type ActionJournal = (typeof ACTIONS_JOURNAL)[keyof typeof ACTIONS_JOURNAL];

const NOMS_ACTIONS: ReadonlySet<string> = new Set(Object.values(ACTIONS_JOURNAL));

export const messageActionInconnue = (action: string): string => `L'action « ${action} » n'existe pas dans le journal d'audit.`;

/** Predecessor hash of the very first entry. */
export const HASH_INITIAL = '0'.repeat(64);

export interface EntreeJournal {
  id: string;
  horodatage: string;
  utilisateur: string;
  action: string;
  cible: string;
  details: string;
  hash_precedent: string;
  hash_courant: string;
}

export interface ResultatVerificationJournal {
  intact: boolean;
  total: number;
  anomalieIndex?: number;
}

type ContenuChaine = Pick<EntreeJournal, 'hash_precedent' | 'horodatage' | 'utilisateur' | 'action' | 'cible' | 'details'>;

/** The hashed text: six fields joined by "|", with no escaping — a "|" inside a field is hashed as it is. */
export function texteChaine(e: ContenuChaine): string {
  return [e.hash_precedent, e.horodatage, e.utilisateur, e.action, e.cible, e.details].join('|');
}

/** Journal order: by timestamp, then by id. */
export function comparerOrdreJournal(a: EntreeJournal, b: EntreeJournal): number {
  if (a.horodatage !== b.horodatage) return a.horodatage < b.horodatage ? -1 : 1;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

/**
 * The timestamp of a new entry: the clock, but always after the entry it chains to. Two appends in
 * the same millisecond (ordered by random id) or a clock set back would otherwise put an honest
 * entry before its predecessor, and verification would report tampering that never happened.
 */
export function horodatageApres(precedent: string | null, maintenant: string): string {
  if (precedent === null || maintenant > precedent) return maintenant;
  const suivant = Date.parse(precedent) + 1;
  return Number.isFinite(suivant) ? new Date(suivant).toISOString() : maintenant;
}

/** The last entry in journal order, read inside `tx`. */
export async function lireDerniereEntree(tx: TransactionLecture | TransactionEcriture): Promise<EntreeJournal | null> {
  // The index is ordered by timestamp then primary key: the first one backwards is the last entry.
  const curseur = await tx.objectStore(TABLE_JOURNAL).index('horodatage').openCursor(null, 'prev');
  return curseur ? (curseur.value as EntreeJournal) : null;
}

/** The entry that follows `precedent`, hashed synchronously so that no transaction has to wait for it. */
export function construireEntree(
  precedent: EntreeJournal | null,
  utilisateur: string,
  action: ActionJournal,
  cible: string,
  details: string,
): EntreeJournal {
  // Callers outside the type checker (a cast, a peer's data) must not invent action names.
  if (!NOMS_ACTIONS.has(action)) throw new ErreurStore(messageActionInconnue(String(action)));
  const contenu: ContenuChaine = {
    hash_precedent: precedent ? String(precedent.hash_courant) : HASH_INITIAL,
    horodatage: horodatageApres(precedent ? String(precedent.horodatage) : null, instantIso()),
    utilisateur: String(utilisateur),
    action,
    cible: String(cible),
    details: String(details),
  };
  return { id: nouvelUuid(), ...contenu, hash_courant: empreinteSha256(texteChaine(contenu)) };
}

/** Inserts an entry (never overwrites: an existing id makes the append fail). */
export function insererEntree(tx: TransactionEcriture, entree: EntreeJournal): Promise<unknown> {
  return tx.objectStore(TABLE_JOURNAL).add(entree);
}

/**
 * Appends one entry inside `tx`, which must include the journal table. Everything here is an
 * IndexedDB request or synchronous, so the caller's change and its entry land together.
 */
export async function ajouterEntreeJournal(
  tx: TransactionEcriture,
  utilisateur: string,
  action: ActionJournal,
  cible: string,
  details: string,
): Promise<EntreeJournal> {
  const entree = construireEntree(await lireDerniereEntree(tx), utilisateur, action, cible, details);
  await insererEntree(tx, entree);
  return entree;
}

/** Appends one entry in a read-write transaction of its own, so that two appends never share a predecessor. */
export function journaliser(
  utilisateur: string,
  action: ActionJournal,
  cible: string,
  details: string,
): Promise<ResultatStore<EntreeJournal>> {
  return executer("Écriture dans le journal d'audit impossible", () =>
    dansTransaction([TABLE_JOURNAL], (tx) => ajouterEntreeJournal(tx, utilisateur, action, cible, details)),
  );
}

/** Whether the entry's own hash matches its content. */
export function contenuIntact(e: EntreeJournal): boolean {
  return empreinteSha256(texteChaine(e)) === e.hash_courant;
}

/**
 * Checks entries in journal order; stops at the first one that breaks the chain. `intact` tells
 * whether an entry's content matches its hash, for callers that hashed the entries beforehand.
 */
export function verifierEntrees(
  entrees: readonly EntreeJournal[],
  intact: (e: EntreeJournal) => boolean = contenuIntact,
): ResultatVerificationJournal {
  let attendu = HASH_INITIAL;
  for (let i = 0; i < entrees.length; i++) {
    const e = entrees[i]!;
    if (e.hash_precedent !== attendu || !intact(e)) {
      return { intact: false, total: entrees.length, anomalieIndex: i };
    }
    attendu = e.hash_courant;
  }
  return { intact: true, total: entrees.length };
}

/** The whole journal in journal order, read in one transaction. */
export function lireJournal(): Promise<ResultatStore<EntreeJournal[]>> {
  return executer("Lecture du journal d'audit impossible", () =>
    enLecture([TABLE_JOURNAL], async (tx) => {
      const entrees = (await tx.objectStore(TABLE_JOURNAL).index('horodatage').getAll()) as EntreeJournal[];
      // The index orders by timestamp then id already; sorting again costs little and states the rule.
      return entrees.sort(comparerOrdreJournal);
    }),
  );
}

/** Entries read per request when the whole journal is verified. */
export const PAGE_VERIFICATION_JOURNAL = 4000;

/**
 * Reads the whole journal in one read transaction and checks every link of the chain. Never
 * modifies it. The store hands the entries over page by page; each page is hashed (in a worker
 * where the page can start one) while the next one is being read, so that reading and hashing, the two long parts, overlap. An entry's own hash
 * does not depend on its place, so the pages can come in key order and be put in journal order after.
 */
export async function verifierChaineJournal(taillePage = PAGE_VERIFICATION_JOURNAL): Promise<ResultatStore<ResultatVerificationJournal>> {
  const r = await verifierJournalEtTete(taillePage);
  if (!r.ok) return r;
  const { intact, total, anomalieIndex } = r.valeur;
  return { ok: true, valeur: anomalieIndex === undefined ? { intact, total } : { intact, total, anomalieIndex } };
}

/** A verification and the journal it read, named by its newest entry's hash (null when empty). */
export type VerificationDatee = ResultatVerificationJournal & { readonly tete: string | null };

/** The same check, telling which journal it read: a verdict holds for that journal only. */
export function verifierJournalEtTete(
  taillePage = PAGE_VERIFICATION_JOURNAL,
  controleur: ControleurContenu = nouveauControleur(),
): Promise<ResultatStore<VerificationDatee>> {
  return executer("Lecture du journal d'audit impossible", async () => {
    const entrees: EntreeJournal[] = [];
    const alterees = new Set<EntreeJournal>();
    const controles: Promise<void>[] = [];
    try {
      await enLecture([TABLE_JOURNAL], async (tx) => {
        const table = tx.objectStore(TABLE_JOURNAL);
        let page = (await table.getAll(null, taillePage)) as EntreeJournal[];
        while (page.length > 0) {
          // The next request is issued before this page is handed over: it also keeps the transaction alive.
          const cle = page[page.length - 1]!.id as IDBValidKey;
          const suivante = page.length === taillePage ? table.getAll(IDBKeyRange.lowerBound(cle, true), taillePage) : null;
          suivante?.catch(() => {});
          controles.push(controlerPage(controleur, page, alterees));
          for (const e of page) entrees.push(e);
          page = suivante ? ((await suivante) as EntreeJournal[]) : [];
        }
      });
      await Promise.all(controles);
    } finally {
      controleur.fin();
    }
    entrees.sort(comparerOrdreJournal);
    return { ...verifierEntrees(entrees, (e) => !alterees.has(e)), tete: entrees[entrees.length - 1]?.hash_courant ?? null };
  });
}

async function controlerPage(controleur: ControleurContenu, page: readonly EntreeJournal[], alterees: Set<EntreeJournal>): Promise<void> {
  // A recorded hash that is not text never matches a digest.
  const lot = { textes: page.map(texteChaine), hashes: page.map((e) => (typeof e.hash_courant === 'string' ? e.hash_courant : '')) };
  for (const i of await controleur.controler(lot)) alterees.add(page[i]!);
}

/** The `nombre` newest entries, newest first. */
export function lireDernieresEntreesJournal(nombre: number): Promise<ResultatStore<EntreeJournal[]>> {
  return executer("Lecture du journal d'audit impossible", () =>
    enLecture([TABLE_JOURNAL], async (tx) => {
      const entrees: EntreeJournal[] = [];
      if (nombre <= 0) return entrees;
      let curseur = await tx.objectStore(TABLE_JOURNAL).index('horodatage').openCursor(null, 'prev');
      while (curseur && entrees.length < nombre) {
        entrees.push(curseur.value as EntreeJournal);
        curseur = await curseur.continue();
      }
      return entrees;
    }),
  );
}
