// Whole module tables read together, in one read transaction: a consistent picture to export.
import { TABLES_MODULES } from '../../catalogue';
import { enLecture } from '../base';
import { sansClesIndex } from '../cleListe';
import type { Fiche } from '../fiches';

export type TablesModules = Record<string, Fiche[]>;

/** `commeStockees`: with their index keys, for a reader that only counts and compares them (no copies). */
export async function lireTablesModules(commeStockees = false): Promise<TablesModules> {
  return enLecture(TABLES_MODULES, async (tx) => {
    const listes = await Promise.all(TABLES_MODULES.map((t) => tx.objectStore(t).getAll() as Promise<Fiche[]>));
    return Object.fromEntries(TABLES_MODULES.map((t, i) => [t, commeStockees ? listes[i]! : listes[i]!.map(sansClesIndex)]));
  });
}
