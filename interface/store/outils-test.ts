// Test support: each test starts on an empty database of its own.
import { IDBFactory } from 'fake-indexeddb';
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
