// Deletion markers kept for synchronisation: one per table and id, at most 2000, oldest places dropped first.
import { estTableModule, TABLES_MODULES } from '../catalogue';
import { dansTransaction, enLecture, TABLE_CUMULS, TABLE_JOURNAL, TABLE_META, type TransactionEcriture, type TransactionLecture } from './base';
import { invaliderCumuls, TABLE_COTISATIONS } from './cumuls';
import { ACTIONS_JOURNAL, ajouterEntreeJournal } from './journal';
import { executer, type ResultatStore } from './resultat';
import { utilisateurCourant } from './utilisateur';

export interface Tombstone {
  table: string;
  id: string;
  deleted_at: string;
  deleted_by: string;
}

export const CLE_TOMBSTONES = 'tombstones_sync';
export const MAX_TOMBSTONES = 2000;

/**
 * A deleted record put back on this device. Its tombstone may have left already (a sync package
 * exported in the meantime): received back, a tombstone no newer than the restoration is stale.
 */
export interface Restauration {
  table: string;
  id: string;
  restaure_le: string;
}

export const CLE_RESTAURATIONS = 'restaurations_sync';

export const cleTombstone = (table: string, id: string): string => `${table}|${id}`;

function estTombstone(valeur: unknown): valeur is Tombstone {
  if (typeof valeur !== 'object' || valeur === null) return false;
  const t = valeur as Record<string, unknown>;
  return typeof t.table === 'string' && typeof t.id === 'string';
}

/** A stored or received value read as a tombstone list: anything that is not a list reads as empty. */
export function listeTombstones(valeur: unknown): Tombstone[] {
  return Array.isArray(valeur) ? valeur.filter(estTombstone) : [];
}

/**
 * Sets each received tombstone under its key: a known key keeps its place, a new one goes to the
 * end; then only the last 2000 places are kept.
 */
export function fusionnerListes(stockees: readonly Tombstone[], recues: readonly Tombstone[]): Tombstone[] {
  const parCle = new Map<string, Tombstone>();
  for (const t of [...stockees, ...recues]) parCle.set(cleTombstone(t.table, t.id), t);
  const liste = [...parCle.values()];
  return liste.length > MAX_TOMBSTONES ? liste.slice(liste.length - MAX_TOMBSTONES) : liste;
}

export async function lireTombstonesDans(tx: TransactionLecture | TransactionEcriture): Promise<Tombstone[]> {
  const ligne = (await tx.objectStore(TABLE_META).get(CLE_TOMBSTONES)) as { valeur?: unknown } | undefined;
  return listeTombstones(ligne?.valeur);
}

/** Issues the write at once (a value that cannot be stored throws here), for callers that commit right after. */
export function ecrireTombstonesDans(tx: TransactionEcriture, liste: readonly Tombstone[]): Promise<unknown> {
  return tx.objectStore(TABLE_META).put({ cle: CLE_TOMBSTONES, valeur: liste });
}

function estRestauration(valeur: unknown): valeur is Restauration {
  return estTombstone(valeur) && typeof (valeur as unknown as Restauration).restaure_le === 'string';
}

export async function lireRestaurationsDans(tx: TransactionLecture | TransactionEcriture): Promise<Restauration[]> {
  const ligne = (await tx.objectStore(TABLE_META).get(CLE_RESTAURATIONS)) as { valeur?: unknown } | undefined;
  return Array.isArray(ligne?.valeur) ? ligne.valeur.filter(estRestauration) : [];
}

/** Adds the new restorations, one per table and id, the last 2000 kept as the tombstones are. */
export function ecrireRestaurationsDans(tx: TransactionEcriture, stockees: readonly Restauration[], nouvelles: readonly Restauration[]): Promise<unknown> {
  const parCle = new Map<string, Restauration>();
  for (const r of [...stockees, ...nouvelles]) {
    const cle = cleTombstone(r.table, r.id);
    parCle.delete(cle);
    parCle.set(cle, r);
  }
  const liste = [...parCle.values()].slice(-MAX_TOMBSTONES);
  return tx.objectStore(TABLE_META).put({ cle: CLE_RESTAURATIONS, valeur: liste });
}

/** The received tombstones less those a later restoration here has overruled. */
export function sansTombstonesPerimees(recues: readonly Tombstone[], restaurations: readonly Restauration[]): Tombstone[] {
  if (restaurations.length === 0) return [...recues];
  const restaureLe = new Map(restaurations.map((r) => [cleTombstone(r.table, r.id), r.restaure_le]));
  return recues.filter((t) => {
    const quand = restaureLe.get(cleTombstone(t.table, t.id));
    // A tombstone without its instant is the older one: the restored record is kept.
    return quand === undefined || (typeof t.deleted_at === 'string' && t.deleted_at > quand);
  });
}

export function lireTombstones(): Promise<ResultatStore<Tombstone[]>> {
  return executer('Lecture des marques de suppression impossible', () =>
    enLecture([TABLE_META], (tx) => lireTombstonesDans(tx)),
  );
}

/** Merges received tombstones into the stored list, stores it and returns it. */
export function fusionnerTombstones(recues: readonly Tombstone[]): Promise<ResultatStore<Tombstone[]>> {
  return executer('Fusion des marques de suppression impossible', () =>
    dansTransaction([TABLE_META], async (tx) => {
      const liste = fusionnerListes(await lireTombstonesDans(tx), listeTombstones(recues));
      await ecrireTombstonesDans(tx, liste);
      return liste;
    }),
  );
}

/** The tables `appliquerTombstonesDans` needs in its transaction. */
export const TABLES_TOMBSTONES: readonly string[] = [...TABLES_MODULES, TABLE_META, TABLE_JOURNAL, TABLE_CUMULS];

/**
 * Deletes the local records that received tombstones name, merges the tombstones and journals the
 * deletions — all in one transaction, so a failure leaves no unjournalled deletion behind.
 * A tombstone deletes its record whatever the record's modification time.
 */
export function appliquerTombstones(
  recues: readonly Tombstone[],
  utilisateur: string = utilisateurCourant(),
): Promise<ResultatStore<number>> {
  const liste = listeTombstones(recues);
  if (liste.length === 0) return Promise.resolve({ ok: true, valeur: 0 });
  return executer('Application des suppressions reçues impossible', () =>
    dansTransaction(TABLES_TOMBSTONES, (tx) => appliquerTombstonesDans(tx, liste, utilisateur)),
  );
}

/** The same, inside a transaction of the caller's over `TABLES_TOMBSTONES` (a sync package import). */
export async function appliquerTombstonesDans(tx: TransactionEcriture, recues: readonly Tombstone[], utilisateur: string): Promise<number> {
  const lues = listeTombstones(recues);
  if (lues.length === 0) return 0;
  const liste = sansTombstonesPerimees(lues, await lireRestaurationsDans(tx));
  if (liste.length === 0) return 0;
  let supprimees = 0;
  for (const t of liste) {
    if (!estTableModule(t.table) || t.id === '') continue;
    const table = tx.objectStore(t.table);
    if ((await table.getKey(t.id)) === undefined) continue;
    await table.delete(t.id);
    if (t.table === TABLE_COTISATIONS) await invaliderCumuls(tx);
    supprimees++;
  }
  await ecrireTombstonesDans(tx, fusionnerListes(await lireTombstonesDans(tx), liste));
  if (supprimees > 0) {
    await ajouterEntreeJournal(tx, utilisateur, ACTIONS_JOURNAL.SYNC_TOMBSTONES, 'sync_locale', `nb=${supprimees}`);
  }
  return supprimees;
}
