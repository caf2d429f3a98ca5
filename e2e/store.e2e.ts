// The store on a real browser's IndexedDB: a record and its journal entry land together or not at all.
// The page is a small harness served by its own Vite server, not the application, hence the plain
// Playwright test rather than the application fixture.
import { test, expect, type Page } from '@playwright/test';
import { demarrerServeurHarnais, type ServeurHarnais } from './harness-store/serveur';

let serveur: ServeurHarnais;
test.beforeAll(async () => {
  serveur = await demarrerServeurHarnais('store-e2e');
});
test.afterAll(async () => {
  await serveur?.fermer();
});

async function ouvrirHarnais(page: Page): Promise<void> {
  await page.goto(serveur.url);
  await expect(page.locator('body[data-pret="oui"]')).toBeAttached();
}

/** Reads tables with the browser's own IndexedDB API, around the store's code. */
function lireBrut(page: Page, tables: string[]): Promise<Record<string, Record<string, unknown>[]>> {
  return page.evaluate(async (noms) => {
    const base = await new Promise<IDBDatabase>((ok, ko) => {
      const r = indexedDB.open(window.kovaliStore.NOM_BASE);
      r.onsuccess = () => ok(r.result);
      r.onerror = () => ko(r.error);
    });
    const tx = base.transaction(noms, 'readonly');
    const resultat: Record<string, Record<string, unknown>[]> = {};
    await Promise.all(
      noms.map(
        (nom) =>
          new Promise<void>((ok, ko) => {
            const r = tx.objectStore(nom).getAll();
            r.onsuccess = () => {
              resultat[nom] = r.result as Record<string, unknown>[];
              ok();
            };
            r.onerror = () => ko(r.error);
          }),
      ),
    );
    base.close();
    return resultat;
  }, tables);
}

test('a record and its journal entry land together', async ({ page }) => {
  await ouvrirHarnais(page);
  const fiche = await page.evaluate(async () => {
    const r = await window.kovaliStore.enregistrerFiche('cotisations_tontine', { nom_membre: 'Maman Hortense', montant_verse: 5000 }, 'caissiere');
    if (!r.ok) throw new Error(r.message);
    return r.valeur;
  });
  const lu = await lireBrut(page, ['cotisations_tontine', 'journal']);
  expect(lu.cotisations_tontine).toEqual([fiche]);
  expect(lu.journal).toHaveLength(1);
  expect(lu.journal![0]).toMatchObject({
    action: 'CREATION',
    cible: `cotisations_tontine:${fiche.id}`,
    details: 'version=1',
    utilisateur: 'caissiere',
    hash_precedent: '0'.repeat(64),
  });
  expect(await page.evaluate(() => window.kovaliStore.verifierChaineJournal())).toEqual({ ok: true, valeur: { intact: true, total: 1 } });
});

test('a write that fails inside the upsert leaves neither the record nor a journal entry', async ({ page }) => {
  await ouvrirHarnais(page);
  const resultats = await page.evaluate(async () => {
    const s = window.kovaliStore;
    const premiere = await s.enregistrerFiche('membres_tontine', { id: 'm1', op_uuid: 'a', nom_complet: 'Awa' });
    // A function cannot be stored: the put fails after the stored record was read in the same transaction.
    const changement = await s.enregistrerFiche('membres_tontine', { id: 'm1', op_uuid: 'b', nom_complet: () => 'x' });
    const creation = await s.enregistrerFiche('membres_tontine', { id: 'm2', op_uuid: 'a', photo: () => 'x' });
    return { premiere: premiere.ok, changement, creation };
  });
  expect(resultats.premiere).toBe(true);
  for (const r of [resultats.changement, resultats.creation]) {
    expect(r).toEqual({ ok: false, message: 'Enregistrement de la fiche impossible : une valeur ne peut pas être enregistrée telle quelle.' });
  }
  const lu = await lireBrut(page, ['membres_tontine', 'journal', 'meta']);
  expect(lu.membres_tontine!.map((f) => [f.id, f.nom_complet, f.version_enregistrement])).toEqual([['m1', 'Awa', 1]]);
  expect(lu.journal!.map((e) => e.action)).toEqual(['CREATION']);
  expect(lu.meta).toEqual([]);
});

test('a journal entry that cannot be inserted takes the record change back with it', async ({ page }) => {
  await ouvrirHarnais(page);
  const r = await page.evaluate(async () => {
    const s = window.kovaliStore;
    const premiere = await s.enregistrerFiche('groupes_tontine', { id: 'g1', op_uuid: 'a', intitule_groupe: 'Marché Total' });
    const journal = await s.lireJournal();
    if (!premiere.ok || !journal.ok) throw new Error('préparation');
    // The next entry draws an id already in the journal: its insert, last in the transaction, fails.
    const pris = journal.valeur[0]!.id as ReturnType<Crypto['randomUUID']>;
    crypto.randomUUID = () => pris;
    return s.enregistrerFiche('groupes_tontine', { id: 'g1', op_uuid: 'b', intitule_groupe: 'Changé' });
  });
  expect(r).toEqual({ ok: false, message: 'Enregistrement de la fiche impossible : un identifiant existe déjà.' });
  const lu = await lireBrut(page, ['groupes_tontine', 'journal']);
  expect(lu.groupes_tontine!.map((f) => [f.intitule_groupe, f.version_enregistrement, f.op_uuid])).toEqual([['Marché Total', 1, 'a']]);
  expect(lu.journal).toHaveLength(1);
});

test('50 upserts and 20 journal appends started at once leave a journal that verifies intact', async ({ page }) => {
  await ouvrirHarnais(page);
  const bilan = await page.evaluate(async () => {
    const s = window.kovaliStore;
    const resultats = await Promise.all([
      ...Array.from({ length: 50 }, (_, i) => s.enregistrerFiche('caisse_secours', { numero_piece: `CAI-${i}`, montant: i * 100 })),
      ...Array.from({ length: 20 }, (_, i) => s.journaliser('proprietaire', 'MAJ_PARAMETRES', 'structure', `essai ${i}`)),
    ]);
    return { echecs: resultats.filter((r) => !r.ok).length, verification: await s.verifierChaineJournal() };
  });
  expect(bilan).toEqual({ echecs: 0, verification: { ok: true, valeur: { intact: true, total: 70 } } });
  const lu = await lireBrut(page, ['caisse_secours', 'journal']);
  expect(lu.caisse_secours).toHaveLength(50);
  expect(new Set(lu.journal!.map((e) => e.hash_precedent)).size).toBe(70);
});
