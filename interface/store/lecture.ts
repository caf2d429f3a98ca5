// Module tables are read whole and filtered and sorted in memory by the screens; the first screen of
// a list is read ahead through the cle_liste index.
import { unwrap } from 'idb';
import { TABLES_MODULES, type ModuleMetier } from '../catalogue';
import { enLecture, type TransactionLecture } from './base';
import { CLE_FORMATION } from './cleFormation';
import { CLE_LISTE, modeListe, ordreListe, placeListe, type CleListe } from './cleListe';
import type { Fiche } from './fiche';
import { pagesIndex } from './pagesIndex';
import { executer, type ResultatStore } from './resultat';

type MagasinLu = ReturnType<TransactionLecture['objectStore']>;

// Pages small enough that decoding one never holds the page for long: typing goes on meanwhile.
const TAILLE_PAGE_LECTURE = 500;
// A load often starts just after a screen is drawn: its first pages are smaller still, so that the
// next frame is held back for little.
const TAILLE_PREMIERE_PAGE = 100;

/**
 * Every record of one table, in primary-key order. Read by pages in one read transaction: the
 * picture is consistent, and the page stays responsive between pages.
 */
export function lireFiches(table: string, surPage?: (page: readonly Fiche[]) => void): Promise<ResultatStore<Fiche[]>> {
  return executer(`Lecture de la table « ${table} » impossible`, () => enLecture([table], (tx) => lireToutDans(tx.objectStore(table), surPage)));
}

/**
 * The records named by `table:id` keys, in one read transaction; a key whose table is not a
 * module's, or whose record is gone, is left out of the answer.
 */
export function lireFichesNommees(cles: readonly string[]): Promise<ResultatStore<Map<string, Fiche>>> {
  const demandes = [...new Set(cles)]
    .map((cle) => ({ cle, table: cle.slice(0, cle.indexOf(':')), id: cle.slice(cle.indexOf(':') + 1) }))
    .filter((d) => TABLES_MODULES.includes(d.table));
  return executer('Lecture des fiches du journal impossible', async () => {
    const trouvees = new Map<string, Fiche>();
    if (demandes.length === 0) return trouvees;
    await enLecture([...new Set(demandes.map((d) => d.table))], async (tx) => {
      const lues = await Promise.all(demandes.map((d) => tx.objectStore(d.table).get(d.id) as Promise<Fiche | undefined>));
      lues.forEach((f, i) => {
        if (f) trouvees.set(demandes[i]!.cle, f);
      });
    });
    return trouvees;
  });
}

/** The same inside the caller's transaction. */
export async function lireToutDans(magasin: MagasinLu, surPage?: (page: readonly Fiche[]) => void): Promise<Fiche[]> {
  const fiches: Fiche[] = [];
  let taille = TAILLE_PREMIERE_PAGE;
  let page = (await magasin.getAll(null, taille)) as Fiche[];
  for (;;) {
    const pleine = page.length === taille;
    taille = Math.min(taille * 2, TAILLE_PAGE_LECTURE);
    // The next page is asked for before this one is handled: the store works meanwhile.
    const suivante = pleine ? magasin.getAll(IDBKeyRange.lowerBound(page[page.length - 1]!.id, true), taille) : null;
    for (const f of page) fiches.push(f);
    surPage?.(page);
    if (!suivante) return fiches;
    page = (await suivante) as Fiche[];
  }
}

export interface DemandePremierEcran {
  readonly module: ModuleMetier;
  readonly formation: boolean;
  /** How many of the list's first records are wanted. */
  readonly nombre: number;
  /** Whether the list shows a record (status filter, search); every record of the mode when absent. */
  readonly garder?: (fiche: Fiche) => boolean;
  /** Records looked at, at most, before the wanted ones are found; past it the read gives up. */
  readonly limiteBalayage?: number;
}

export interface PremierEcran {
  /** Records among which the list's first `nombre` are, all of them, in no particular order. */
  readonly fiches: Fiche[];
  /** True when these are every record the list shows. */
  readonly complet: boolean;
}

const LIMITE_BALAYAGE = 2000;
const MARGE_PAGE = 8;

/**
 * Reads the records that hold the first screen of the module's list in its default order, through
 * the cle_liste index: in index order, until `nombre` kept records whose key places them for sure,
 * then the rest of the last one's group (records the index cannot tell from it). Null when too few
 * records are kept within the scan limit. Every writer of a module table stores the key (and the
 * schema upgrade gives it to older records), so the index holds every record: counting both to
 * make sure would cost a pass over the whole table, the very read this one avoids.
 */
export function lirePremierEcran(demande: DemandePremierEcran): Promise<ResultatStore<PremierEcran | null>> {
  const { module, formation, nombre, garder } = demande;
  const table = module.table;
  const ordre = ordreListe(module);
  const exacte = ordre.genre !== 'texte' || ordre.colonne === null;
  // Within a group the index follows modifie_le only when the list's direction does (newest first).
  const memeGroupe = (a: CleListe, b: CleListe) => a[1] === b[1] && (!exacte || ordre.sens === 'asc' || a[2] === b[2]);
  const mode = modeListe(formation);
  return executer(`Lecture de la table « ${table} » impossible`, () =>
    enLecture([table], async (tx) => {
      const index = unwrap(tx.objectStore(table).index(CLE_LISTE));
      const limite = demande.limiteBalayage ?? LIMITE_BALAYAGE;
      const pages = pagesIndex(index, IDBKeyRange.bound([mode], [mode, []]), ordre.sens === 'asc' ? 'next' : 'prev');
      const fiches: Fiche[] = [];
      let sures = 0;
      let fin: CleListe | null = null;
      let vues = 0;
      // Enough for the wanted records and the end of their group in one page when little is left
      // out; larger pages after that, for a search that keeps few.
      let taille = nombre + MARGE_PAGE;
      for (let page = await pages.suivante(taille); page.length > 0; page = await pages.suivante(taille)) {
        for (const { cle, fiche } of page) {
          if (fin !== null && !memeGroupe(cle, fin)) return { fiches, complet: false };
          if (!garder || garder(fiche)) {
            fiches.push(fiche);
            if (fin === null && placeListe(ordre, fiche).sure && ++sures === nombre) fin = cle;
          }
          if (fin === null && ++vues >= limite) return null;
        }
        taille = Math.max(taille, Math.min(taille * 2, TAILLE_PAGE_LECTURE));
      }
      return { fiches, complet: true };
    }),
  );
}

/** The number of records of each module table, read in one transaction. */
export function compterFichesParTable(): Promise<ResultatStore<Record<string, number>>> {
  return executer('Comptage des fiches impossible', () =>
    enLecture(TABLES_MODULES, async (tx) => {
      const comptes = await Promise.all(TABLES_MODULES.map((table) => tx.objectStore(table).count()));
      return Object.fromEntries(TABLES_MODULES.map((table, i) => [table, comptes[i]!]));
    }),
  );
}

/** Real and practice records of one module table. */
export interface ComptesTable {
  readonly reelles: number;
  readonly formation: number;
}

/**
 * Real and practice records of each module table, counted through the indexes without reading a
 * record: practice records are the cle_formation index, real ones the rest of the table.
 */
export function compterFichesParGenre(): Promise<ResultatStore<Record<string, ComptesTable>>> {
  return executer('Comptage des fiches impossible', () =>
    enLecture(TABLES_MODULES, async (tx) => {
      const comptes = await Promise.all(
        TABLES_MODULES.map((table) => {
          const magasin = tx.objectStore(table);
          return Promise.all([magasin.count(), magasin.index(CLE_FORMATION).count()]);
        }),
      );
      return Object.fromEntries(
        TABLES_MODULES.map((table, i) => {
          const [toutes, formation] = comptes[i]!;
          return [table, { reelles: toutes - formation, formation }];
        }),
      );
    }),
  );
}
