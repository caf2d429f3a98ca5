import { beforeEach, expect, it } from 'vitest';
import { ouvrirBase } from './base';
import { lireFiches, lireFichesNommees } from './lecture';
import { baseVierge, ecrireBrut, valeurDe } from './outils-test';

const T = 'cotisations_tontine';
beforeEach(baseVierge);

// Counts around the growing page sizes (100, 200, 400, then 500 at a time).
it.each([0, 1, 99, 100, 101, 300, 301, 1200, 1201])('reads all of %i records by pages, once each, in key order', async (n) => {
  const base = await ouvrirBase();
  const tx = base.transaction(T, 'readwrite');
  // Written out of key order.
  for (let i = 0; i < n; i++) void tx.store.put({ id: `f-${String((i * 7919) % n).padStart(5, '0')}` });
  await tx.done;
  const pages: string[][] = [];
  const lues = valeurDe(await lireFiches(T, (page) => pages.push(page.map((f) => f.id))));
  const attendus = Array.from({ length: n }, (_, i) => `f-${String(i).padStart(5, '0')}`);
  expect(lues.map((f) => f.id)).toEqual(attendus);
  expect(pages.flat()).toEqual(attendus);
  expect(pages.every((p) => p.length <= 500)).toBe(true);
});

it('reads the records a list of table:id keys names, leaving out the gone and the non-module ones', async () => {
  await ecrireBrut(T, { id: 'c1', nom_membre: 'Awa' });
  await ecrireBrut('membres_tontine', { id: 'm1', nom_complet: 'Blaise' });
  const lues = valeurDe(await lireFichesNommees([`${T}:c1`, 'membres_tontine:m1', `${T}:c1`, `${T}:efface`, 'comptes:x', 'structure', 'tous_modules']));
  expect([...lues].map(([cle, f]) => [cle, f.id])).toEqual([
    [`${T}:c1`, 'c1'],
    ['membres_tontine:m1', 'm1'],
  ]);
  expect(valeurDe(await lireFichesNommees([])).size).toBe(0);
});
