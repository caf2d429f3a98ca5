// One change of a collaborator's phone, as sent to the main device and as kept in the offline queue,
// and how it shows in the phone's copy of the data before the main device has it.
import type { Fiche } from '../store';

export interface OperationEquipe {
  readonly op_uuid: string;
  readonly type: 'upsert' | 'delete';
  readonly table: string;
  /** Upsert only: the whole record, fields and envelope. */
  readonly record?: Record<string, unknown>;
  /** Delete only. */
  readonly id?: string;
  /** Change or removal of an existing record: the version the user started from. */
  readonly base_version?: number;
  readonly cree_le: string;
}

/** One list of records per module table: what the workspace and the home counts read on a phone. */
export type TablesEquipe = Readonly<Record<string, readonly Fiche[]>>;

/** The id of the record an operation is about. */
export function idCible(operation: OperationEquipe): string {
  if (operation.type === 'delete') return operation.id ?? '';
  const id = operation.record?.id;
  return typeof id === 'string' ? id : '';
}

/** Whatever storage or a peer gave: only a well-formed operation is kept. */
export function lireOperation(valeur: unknown): OperationEquipe | null {
  if (valeur === null || typeof valeur !== 'object' || Array.isArray(valeur)) return null;
  const o = valeur as Record<string, unknown>;
  if (typeof o.op_uuid !== 'string' || o.op_uuid === '' || typeof o.table !== 'string' || o.table === '') return null;
  const cree_le = typeof o.cree_le === 'string' ? o.cree_le : '';
  const base = typeof o.base_version === 'number' && Number.isInteger(o.base_version) && o.base_version >= 0 ? o.base_version : undefined;
  if (o.type === 'upsert') {
    const record = o.record;
    if (record === null || typeof record !== 'object' || Array.isArray(record)) return null;
    return base === undefined
      ? { op_uuid: o.op_uuid, type: 'upsert', table: o.table, record: record as Record<string, unknown>, cree_le }
      : { op_uuid: o.op_uuid, type: 'upsert', table: o.table, record: record as Record<string, unknown>, base_version: base, cree_le };
  }
  if (o.type === 'delete' && typeof o.id === 'string' && o.id !== '') {
    return base === undefined
      ? { op_uuid: o.op_uuid, type: 'delete', table: o.table, id: o.id, cree_le }
      : { op_uuid: o.op_uuid, type: 'delete', table: o.table, id: o.id, base_version: base, cree_le };
  }
  return null;
}

/**
 * An upsert replaces the record with its id, or comes first in its list when it is new; a delete
 * removes the record. Tables are copied, never changed in place.
 */
export function appliquerOperation(tables: Record<string, Fiche[]>, operation: OperationEquipe): void {
  const liste = tables[operation.table] ?? [];
  const id = idCible(operation);
  if (operation.type === 'delete') {
    tables[operation.table] = liste.filter((f) => f.id !== id);
    return;
  }
  const fiche = operation.record as Fiche;
  const position = liste.findIndex((f) => f.id === id);
  tables[operation.table] = position < 0 ? [fiche, ...liste] : liste.map((f, i) => (i === position ? fiche : f));
}

/** The phone's shared data: the last snapshot's tables with the queued operations replayed in order. */
export function donneesPartagees(
  tablesServeur: Readonly<Record<string, unknown>>,
  tablesModules: readonly string[],
  file: readonly OperationEquipe[],
): TablesEquipe {
  const tables: Record<string, Fiche[]> = {};
  for (const table of tablesModules) {
    const liste = tablesServeur[table];
    tables[table] = Array.isArray(liste) ? (liste.filter((f) => f !== null && typeof f === 'object' && !Array.isArray(f)) as Fiche[]) : [];
  }
  for (const operation of file) if (operation.table in tables) appliquerOperation(tables, operation);
  return tables;
}
