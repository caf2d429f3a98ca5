// Test support: each test starts on an empty database of its own.
import { IDBFactory, IDBIndex } from 'fake-indexeddb';
import { afterAll, beforeAll } from 'vitest';
import { fermerBase, ouvrirBase } from './base';

export async function baseVierge(): Promise<void> {
  await fermerBase();
  globalThis.indexedDB = new IDBFactory();
}

/** Writes a row straight into a table, around the write path: how a tamperer or a test sets the scene. */
export async function ecrireBrut(table: string, valeur: unknown): Promise<void> {
  const base = await ouvrirBase();
  await base.put(table, valeur);
}

export async function supprimerBrut(table: string, cle: string): Promise<void> {
  const base = await ouvrirBase();
  await base.delete(table, cle);
}

export async function toutLire<T>(table: string): Promise<T[]> {
  const base = await ouvrirBase();
  return (await base.getAll(table)) as T[];
}

/** The records of a table as they were given to the store: without the list index key it adds. */
export async function lireDonnees<T>(table: string): Promise<T[]> {
  return (await toutLire<Record<string, unknown>>(table)).map(({ cle_liste: _cle, ...donnees }) => donnees as T);
}

/** Unwraps a result the test expects to succeed, with the store's message when it did not. */
export function valeurDe<T>(resultat: { ok: true; valeur: T } | { ok: false; message: string }): T {
  if (!resultat.ok) throw new Error(`échec inattendu : ${resultat.message}`);
  return resultat.valeur;
}

/**
 * The engines an index read must work on: recent Chromium reads an index by pages with
 * getAllRecords; WebKitGTK, which the desktop host uses, has no such read.
 */
export const MOTEURS_INDEX = [
  ['an engine with getAllRecords', false],
  ['an engine without getAllRecords', true],
] as const;

/** Inside a describe: takes getAllRecords away for its tests when `sansEnregistrements`. */
export function moteurIndex(sansEnregistrements: boolean): void {
  const lecture = Object.getOwnPropertyDescriptor(IDBIndex.prototype, 'getAllRecords')!;
  beforeAll(() => {
    if (sansEnregistrements) Reflect.deleteProperty(IDBIndex.prototype, 'getAllRecords');
  });
  afterAll(() => {
    Object.defineProperty(IDBIndex.prototype, 'getAllRecords', lecture);
  });
}
