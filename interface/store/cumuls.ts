// Each member's running contribution totals (see membres/cumuls), kept beside the contributions:
// the write paths of one record adjust them in the same transaction; every other writer of the
// contributions marks them stale, and the next reader rebuilds them.
import { trouverModule } from '../catalogue';
import { cumulerCotisations, cumulerPart, partCotisation, type CumulCotisations, type PartCotisation } from '../membres/cumuls';
import { dansTransaction, enLecture, TABLE_CUMULS, type TransactionEcriture } from './base';
import { lireToutDans } from './lecture';
import { executer, type ResultatStore } from './resultat';
import type { Fiche } from './fiche';

/** The contributions' table: the only one the totals follow. */
export const TABLE_COTISATIONS = trouverModule('module1')!.table;

// The state row's key is a number, so no member's key (a text) can take it.
const CLE_ETAT = 0;
/** Raised whenever what a total holds, or how a name becomes its key (cleNom), changes: totals of another version are rebuilt. */
const VERSION_CUMULS = 1;

interface EtatCumuls {
  readonly cle: typeof CLE_ETAT;
  readonly version: number;
  /** Rows of the contributions' table the totals stand for: a writer that forgot them shows here. */
  readonly fiches: number;
}

const etatValide = (etat: unknown): etat is EtatCumuls =>
  typeof etat === 'object' && etat !== null && (etat as EtatCumuls).version === VERSION_CUMULS && Number.isInteger((etat as EtatCumuls).fiches);

/** The tables a write of `table` holds besides its own, so that the totals move with it. */
export const tablesCumuls = (table: string): string[] => (table === TABLE_COTISATIONS ? [TABLE_CUMULS] : []);

/** One record's change: as stored before, as stored after (undefined when absent). */
export interface ChangementFiche {
  readonly avant?: Partial<Fiche>;
  readonly apres?: Partial<Fiche>;
}

/**
 * Reads, inside a write's transaction, what the totals need for `changements` to `table`, and
 * returns the writes that adjust them, for the caller to issue with its own. Nothing when the
 * totals are stale anyway.
 */
export async function ecrituresCumuls(tx: TransactionEcriture, table: string, changements: readonly ChangementFiche[]): Promise<(() => Promise<unknown>)[]> {
  if (table !== TABLE_COTISATIONS) return [];
  const magasin = tx.objectStore(TABLE_CUMULS);
  const parts = (sens: 1 | -1, fiches: (Partial<Fiche> | undefined)[]): [PartCotisation, 1 | -1][] =>
    fiches.flatMap((f) => {
      const part = f ? partCotisation(f) : null;
      return part ? [[part, sens] as [PartCotisation, 1 | -1]] : [];
    });
  // Every removal before any addition: a member's last contribution replaced stays one member.
  const aReporter = [...parts(-1, changements.map((c) => c.avant)), ...parts(1, changements.map((c) => c.apres))];
  const cles = [...new Set(aReporter.map(([part]) => part.cle))];
  // The state and the members' rows in one round trip: a save waits for the store once more, not twice.
  const [etat, ...lus] = (await Promise.all([magasin.get(CLE_ETAT), ...cles.map((cle) => magasin.get(cle))])) as [unknown, ...(CumulCotisations | undefined)[]];
  if (!etatValide(etat)) return [];
  const cumuls = new Map<string, CumulCotisations | null>(cles.map((cle, i) => [cle, lus[i] ?? null]));
  for (const [part, sens] of aReporter) cumuls.set(part.cle, cumulerPart(cumuls.get(part.cle) ?? undefined, part, sens));
  const fiches = etat.fiches + changements.filter((c) => !c.avant && c.apres).length - changements.filter((c) => c.avant && !c.apres).length;
  return [
    ...[...cumuls].map(([cle, cumul]) => () => (cumul ? magasin.put(cumul) : magasin.delete(cle))),
    () => magasin.put({ cle: CLE_ETAT, version: VERSION_CUMULS, fiches } satisfies EtatCumuls),
  ];
}

/** Marks the totals stale, inside a transaction that holds their table: the next reader rebuilds them. */
export function invaliderCumuls(tx: TransactionEcriture): Promise<unknown> {
  return tx.objectStore(TABLE_CUMULS).delete(CLE_ETAT);
}

/** Every member's totals, or null when they are stale (then `reconstruireCumuls`). */
export function lireCumuls(): Promise<ResultatStore<Map<string, CumulCotisations> | null>> {
  return executer('Lecture des comptes des membres impossible', () =>
    enLecture([TABLE_COTISATIONS, TABLE_CUMULS], async (tx) => {
      const magasin = tx.objectStore(TABLE_CUMULS);
      const [etat, nombre, lignes] = await Promise.all([
        magasin.get(CLE_ETAT) as Promise<unknown>,
        tx.objectStore(TABLE_COTISATIONS).count(),
        // Texts sort after numbers: from the empty text on, every member and not the state row.
        magasin.getAll(IDBKeyRange.lowerBound('')) as Promise<CumulCotisations[]>,
      ]);
      if (!etatValide(etat) || etat.fiches !== nombre) return null;
      return new Map(lignes.map((c) => [c.cle, c]));
    }),
  );
}

/** Recomputes the totals from every contribution and stores them, in one transaction; gives both. */
export function reconstruireCumuls(): Promise<ResultatStore<{ cumuls: Map<string, CumulCotisations>; fiches: Fiche[] }>> {
  return executer('Calcul des comptes des membres impossible', () =>
    dansTransaction([TABLE_COTISATIONS, TABLE_CUMULS], async (tx) => {
      const fiches = await lireToutDans(tx.objectStore(TABLE_COTISATIONS));
      const cumuls = cumulerCotisations(fiches);
      const magasin = tx.objectStore(TABLE_CUMULS);
      await magasin.clear();
      await Promise.all([...[...cumuls.values()].map((c) => magasin.put(c)), magasin.put({ cle: CLE_ETAT, version: VERSION_CUMULS, fiches: fiches.length } satisfies EtatCumuls)]);
      return { cumuls, fiches };
    }),
  );
}
