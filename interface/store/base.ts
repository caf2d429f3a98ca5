// The one local database (BaseLocale): its name, its schema and the handle shared by the whole interface.
import { openDB, type IDBPDatabase, type IDBPTransaction } from 'idb';
import { CATALOGUE, type ModuleMetier } from '../catalogue';
import { DESCRIPTEUR_APPLICATION } from '../descripteur';
import { CLE_FORMATION } from './cleFormation';
import { avecClesIndex, CLE_LISTE } from './cleListe';
import { ErreurStore, messageEchec } from './resultat';

export const NOM_BASE = `kovali_${DESCRIPTEUR_APPLICATION.identifiantPaquet.replace(/[^A-Za-z0-9]/g, '_')}`;
/**
 * 1: the tables and their indexes; 2: the cle_formation index of the module tables; 3: their
 * cle_liste index; 4: the members' running contribution totals.
 */
export const VERSION_BASE = 4;

export const TABLE_COMPTES = 'comptes';
export const TABLE_PARAMETRES = 'parametres';
export const TABLE_JOURNAL = 'journal';
export const TABLE_META = 'meta';
export const TABLE_FORMATION = 'formation';
/** Each member's contribution totals, derived from module1 (see cumuls.ts). */
export const TABLE_CUMULS = 'cumuls_membres';

/** Rows of parametres and meta are key–value pairs. */
export interface LigneCleValeur {
  cle: string;
  valeur: unknown;
}

interface DefinitionTable {
  readonly nom: string;
  readonly cle: string;
  readonly index: readonly string[];
}

const TABLES_FIXES: readonly DefinitionTable[] = [
  { nom: TABLE_COMPTES, cle: 'id', index: ['identifiant', 'role', 'actif'] },
  { nom: TABLE_PARAMETRES, cle: 'cle', index: [] },
  { nom: TABLE_JOURNAL, cle: 'id', index: ['horodatage', 'action', 'cible'] },
  { nom: TABLE_META, cle: 'cle', index: [] },
  { nom: TABLE_FORMATION, cle: 'id', index: ['apprenant_id', 'module_id', 'etat'] },
  { nom: TABLE_CUMULS, cle: 'cle', index: [] },
];

/** Envelope indexes, then the module's first four columns without empty or repeated names. */
export function indexDuModule(module: Pick<ModuleMetier, 'colonnes'>): string[] {
  const index = ['cree_le', 'est_exemple', 'est_formation'];
  const colonnes: string[] = [];
  for (const colonne of module.colonnes.slice(0, 4)) {
    if (colonne !== '' && !colonnes.includes(colonne)) colonnes.push(colonne);
  }
  for (const colonne of colonnes) if (!index.includes(colonne) && colonne !== 'id') index.push(colonne);
  return index;
}

export function definitionsTables(): DefinitionTable[] {
  return [...TABLES_FIXES, ...CATALOGUE.map((m) => ({ nom: m.table, cle: 'id', index: [...indexDuModule(m), CLE_FORMATION, CLE_LISTE] }))];
}

// Module tables are named by the catalogue at run time, so the schema is not typed per table.
export type Base = IDBPDatabase;
export type TransactionEcriture = IDBPTransaction<unknown, string[], 'readwrite'>;
export type TransactionLecture = IDBPTransaction<unknown, string[], 'readonly' | 'readwrite'>;

let basePartagee: Promise<Base> | null = null;

type TransactionSchema = IDBPTransaction<unknown, string[], 'versionchange'>;

const TAILLE_PAGE_MIGRATION = 1000;

/** How far the one-time schema upgrade has gone: records keyed, out of all the module tables hold. */
export interface ProgressionMiseANiveau {
  readonly faites: number;
  readonly total: number;
}

/**
 * Gives every stored record its index keys, a page at a time. The writes of a page are not waited
 * for before the next page is read and keyed: the store writes one page while the page's thread
 * keys the next. Each page counts as done once its writes are.
 */
async function migrerClesIndex(tx: TransactionSchema, table: string, surPage: (n: number) => void): Promise<void> {
  const magasin = tx.objectStore(table);
  const ecritures: Promise<void>[] = [];
  let page = (await magasin.getAll(null, TAILLE_PAGE_MIGRATION)) as Record<string, unknown>[];
  while (page.length > 0) {
    const suivante =
      page.length === TAILLE_PAGE_MIGRATION ? magasin.getAll(IDBKeyRange.lowerBound(page[page.length - 1]!.id as IDBValidKey, true), TAILLE_PAGE_MIGRATION) : null;
    const migrees = page.map((f) => avecClesIndex(table, f)).filter((m, i) => m !== page[i]);
    const n = page.length;
    const ecriture = envoyerRequetes(migrees, (m) => magasin.put(m)).then(() => surPage(n));
    // A failed write aborts the upgrade's transaction, and the next read reports it.
    ecriture.catch(() => {});
    ecritures.push(ecriture);
    page = suivante ? ((await suivante) as Record<string, unknown>[]) : [];
  }
  await Promise.all(ecritures);
}

/** Keys the records of every module table, telling how far it has gone. */
async function migrerTables(tx: TransactionSchema, tables: readonly string[], surProgression?: (p: ProgressionMiseANiveau) => void): Promise<void> {
  const total = (await Promise.all(tables.map((t) => tx.objectStore(t).count()))).reduce((a, b) => a + b, 0);
  let faites = 0;
  surProgression?.({ faites, total });
  await Promise.all(
    tables.map((t) =>
      migrerClesIndex(tx, t, (n) => {
        faites += n;
        surProgression?.({ faites, total });
      }),
    ),
  );
}

function ouvrir(surProgression?: (p: ProgressionMiseANiveau) => void): Promise<Base> {
  return openDB(NOM_BASE, VERSION_BASE, {
    upgrade(base, ancienneVersion, _nouvelle, tx) {
      if (ancienneVersion < 1) {
        for (const table of definitionsTables()) {
          const magasin = base.createObjectStore(table.nom, { keyPath: table.cle });
          for (const nom of table.index) magasin.createIndex(nom, nom, { unique: false });
        }
        return;
      }
      // Created empty: the first reader computes the totals.
      if (!base.objectStoreNames.contains(TABLE_CUMULS)) base.createObjectStore(TABLE_CUMULS, { keyPath: 'cle' });
      if (ancienneVersion >= 3) return;
      const tables = CATALOGUE.map((m) => m.table).filter((t) => base.objectStoreNames.contains(t));
      for (const table of tables) {
        const magasin = tx.objectStore(table);
        for (const nom of [CLE_FORMATION, CLE_LISTE]) if (!magasin.indexNames.contains(nom)) magasin.createIndex(nom, nom, { unique: false });
      }
      // A failed migration aborts the upgrade: the database stays at its former version, whole, and the open fails.
      void migrerTables(tx as TransactionSchema, tables, surProgression).catch(() => {
        try {
          tx.abort();
        } catch {
          // Already aborted by the failure itself.
        }
      });
    },
    blocking(_version, _nouvelle, evenement) {
      // Another page wants a newer schema: let it proceed rather than hang both.
      (evenement.target as IDBDatabase).close();
      basePartagee = null;
    },
    terminated() {
      basePartagee = null;
    },
  });
}

/**
 * The shared handle, opened (and created on first use) once. The opening that finds an older schema
 * upgrades it, telling `surProgression` how far it has gone (only the call that opens is told).
 */
export function ouvrirBase(surProgression?: (p: ProgressionMiseANiveau) => void): Promise<Base> {
  if (!basePartagee) {
    const promesse = ouvrir(surProgression).catch((erreur: unknown) => {
      if (basePartagee === promesse) basePartagee = null;
      throw new ErreurStore(messageEchec("Ouverture de la base de données locale impossible", erreur));
    });
    basePartagee = promesse;
  }
  return basePartagee;
}

/** Closes the shared handle; the next call opens it again. */
export async function fermerBase(): Promise<void> {
  const promesse = basePartagee;
  basePartagee = null;
  if (!promesse) return;
  try {
    (await promesse).close();
  } catch {
    // It never opened: nothing to close.
  }
}

/**
 * Power cuts are common where this program runs: a write reported as done must already be on disk,
 * not in the engine's cache.
 */
export const DURABILITE_ECRITURES: IDBTransactionDurability = 'strict';

/**
 * Runs `travail` in one read-write transaction over `tables`. Any failure aborts the transaction,
 * so nothing of it lands. `travail` may await only requests of this transaction: any other
 * await lets the transaction commit half-done.
 */
export async function dansTransaction<T>(
  tables: readonly string[],
  travail: (tx: TransactionEcriture) => Promise<T>,
): Promise<T> {
  const base = await ouvrirBase();
  const tx = base.transaction([...tables], 'readwrite', { durability: DURABILITE_ECRITURES });
  const fin = tx.done;
  fin.catch(() => {
    // Observed below; this only keeps an abort from surfacing as an unhandled rejection.
  });
  try {
    const resultat = await travail(tx);
    await fin;
    return resultat;
  } catch (erreur) {
    try {
      tx.abort();
    } catch {
      // Already finished or aborted by the failure itself.
    }
    throw erreur;
  }
}

/** One read transaction: a consistent view of `tables`. */
export async function enLecture<T>(
  tables: readonly string[],
  travail: (tx: TransactionLecture) => Promise<T>,
): Promise<T> {
  const base = await ouvrirBase();
  const tx = base.transaction([...tables], 'readonly');
  const fin = tx.done;
  fin.catch(() => {});
  const resultat = await travail(tx);
  await fin;
  return resultat;
}

/** Issues one request per element without waiting between them; each is observed, so none is left unhandled. */
function emettreRequetes<T>(elements: readonly T[], requete: (element: T) => Promise<unknown>): Promise<unknown>[] {
  const enCours: Promise<unknown>[] = [];
  for (const element of elements) {
    const promesse = requete(element);
    promesse.catch(() => {});
    enCours.push(promesse);
  }
  return enCours;
}

/**
 * Issues one request per element without waiting between them, then waits for all. A request that
 * throws at once stops the loop; those already issued are still observed, so none is left unhandled.
 */
export async function envoyerRequetes<T>(elements: readonly T[], requete: (element: T) => Promise<unknown>): Promise<void> {
  await Promise.all(emettreRequetes(elements, requete));
}

/**
 * Issues the transaction's last requests and asks it to commit at once, so that the commit travels
 * with the writes instead of waiting for their answers. A request that cannot be issued throws here,
 * before the commit is asked, and the caller's transaction aborts; one that fails later still
 * aborts the whole transaction, as an explicit commit with an unhandled error does.
 */
export function envoyerDernieresRequetes<T>(
  tx: TransactionEcriture,
  elements: readonly T[],
  requete: (element: T) => Promise<unknown>,
): Promise<void> {
  const enCours = emettreRequetes(elements, requete);
  // Older engines without commit() simply commit once the answers are in.
  if (typeof tx.commit === 'function') tx.commit();
  return Promise.all(enCours).then(() => undefined);
}
