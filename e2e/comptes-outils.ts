// Helpers of the accounts end-to-end tests: raw reads and writes of the application's database,
// and accounts whose derived PIN is computed here (natively), so that a test pays for the slow
// browser derivation only where the derivation is what it checks.
import { pbkdf2Sync, randomBytes, randomUUID } from 'node:crypto';
import type { Page } from '@playwright/test';
import type { Compte } from '../interface/access/compte';
import { DESCRIPTEUR_APPLICATION } from '../interface/descripteur';

export const NOM_BASE = `kovali_${DESCRIPTEUR_APPLICATION.identifiantPaquet.replace(/[^A-Za-z0-9]/g, '_')}`;

export type CompteSeme = Compte;

export function compte(identifiant: string, role: string, pin: string, actif = true, nomComplet = identifiant): CompteSeme {
  const sel_hex = randomBytes(16).toString('hex');
  const deriver = (t: string) => pbkdf2Sync(t, Buffer.from(sel_hex, 'hex'), 600_000, 32, 'sha256').toString('hex');
  return {
    // Ids sort in creation order, as the account table lists them.
    id: `${String(Date.now())}-${randomUUID()}`,
    identifiant,
    nom_affiche: identifiant,
    nom_complet: nomComplet,
    role,
    sel_hex,
    pin_hash_hex: deriver(pin),
    ...(role === 'proprietaire' ? {} : { mot_de_passe_hash_hex: deriver('motdepasse'), premier_acces: true, telephone_whatsapp: '' }),
    actif,
    cree_le: new Date().toISOString(),
  };
}

export function lireTable<T = Record<string, unknown>>(page: Page, table: string): Promise<T[]> {
  return page.evaluate(
    async ({ base, table }) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(base);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      try {
        return await new Promise<unknown[]>((ok, ko) => {
          const r = db.transaction([table], 'readonly').objectStore(table).getAll();
          r.onsuccess = () => ok(r.result);
          r.onerror = () => ko(r.error);
        });
      } finally {
        db.close();
      }
    },
    { base: NOM_BASE, table },
  ) as Promise<T[]>;
}

export function ecrireLignes(page: Page, table: string, lignes: unknown[]): Promise<void> {
  return page.evaluate(
    async ({ base, table, lignes }) => {
      const db = await new Promise<IDBDatabase>((ok, ko) => {
        const r = indexedDB.open(base);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => ko(r.error);
      });
      try {
        await new Promise<void>((ok, ko) => {
          const tx = db.transaction([table], 'readwrite');
          for (const l of lignes) tx.objectStore(table).put(l);
          tx.oncomplete = () => ok();
          tx.onerror = () => ko(tx.error);
        });
      } finally {
        db.close();
      }
    },
    { base: NOM_BASE, table, lignes },
  );
}

/** Journal entries in journal order. */
export async function lireJournal(page: Page) {
  const entrees = await lireTable<{ id: string; horodatage: string; utilisateur: string; action: string; cible: string; details: string; hash_precedent: string }>(page, 'journal');
  return entrees.sort((a, b) => (a.horodatage === b.horodatage ? (a.id < b.id ? -1 : 1) : a.horodatage < b.horodatage ? -1 : 1));
}

/** Rewrites the details of the journal's entry at this index (journal order) directly in the database. */
export async function reecrireJournal(page: Page, index: number, details: string): Promise<void> {
  const entree = (await lireJournal(page))[index];
  if (!entree) throw new Error(`Le journal n'a pas d'entrée à l'index ${index}.`);
  await ecrireLignes(page, 'journal', [{ ...entree, details }]);
}

/**
 * Puts accounts on a device that shows its first-run screen (the database exists then) and
 * reopens the interface; with `session`, as if that account had unlocked this window.
 */
export async function semerComptes(page: Page, comptes: CompteSeme[], session?: CompteSeme): Promise<void> {
  await page.getByTestId('ecran-premier-demarrage').waitFor();
  await ecrireLignes(page, 'comptes', comptes);
  if (session) await page.evaluate((id) => sessionStorage.setItem('kovali-session-uid', id), session.id);
  await page.reload();
}

const CLE_ECHEC_LECTURE = 'kovali-e2e-echec-lecture';

// Runs in the page: every read of the tables listed under CLE_ECHEC_LECTURE throws as a failing disk
// would, from this page on and after each reload. Self-contained, since Playwright sends its source.
function installerEchecLecture(cle: string) {
  const w = window as unknown as { kovaliEchecLecture?: boolean };
  if (w.kovaliEchecLecture) return;
  w.kovaliEchecLecture = true;
  const refusee = (table: string) => (JSON.parse(sessionStorage.getItem(cle) ?? '[]') as string[]).includes(table);
  const cibles: [object, (cible: unknown) => string][] = [
    [IDBObjectStore.prototype, (c) => (c as IDBObjectStore).name],
    [IDBIndex.prototype, (c) => (c as IDBIndex).objectStore.name],
  ];
  for (const [proto, table] of cibles) {
    for (const nom of ['get', 'getAll', 'getAllKeys', 'getKey', 'openCursor', 'openKeyCursor', 'count']) {
      const p = proto as Record<string, (...args: unknown[]) => unknown>;
      const original = p[nom]!;
      p[nom] = function (this: unknown, ...args: unknown[]) {
        if (refusee(table(this))) throw new DOMException('Lecture refusée par le test.', 'UnknownError');
        return original.apply(this, args);
      };
    }
  }
}

/** Makes every read of these tables fail, now and after reloads; an empty list lets them read again. */
export async function forcerEchecLecture(page: Page, tables: string[]): Promise<void> {
  await page.addInitScript(installerEchecLecture, CLE_ECHEC_LECTURE);
  await page.evaluate(installerEchecLecture, CLE_ECHEC_LECTURE);
  await page.evaluate(([cle, t]) => sessionStorage.setItem(cle, JSON.stringify(t)), [CLE_ECHEC_LECTURE, tables] as const);
}
