// Whole-table reads: module tables are read whole and filtered and sorted in memory by the screens.
import { TABLES_MODULES } from '../catalogue';
import { enLecture } from './base';
import { CLE_FORMATION } from './cleFormation';
import type { Fiche } from './fiches';
import { executer, type ResultatStore } from './resultat';

/** Every record of one table, in primary-key order. */
export function lireFiches(table: string): Promise<ResultatStore<Fiche[]>> {
  return executer(`Lecture de la table « ${table} » impossible`, () =>
    enLecture([table], async (tx) => (await tx.objectStore(table).getAll()) as Fiche[]),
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
