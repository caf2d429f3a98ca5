import { unwrap } from 'idb';
import { beforeEach, describe, expect, it } from 'vitest';
import { ouvrirBase } from './base';
import { CLE_LISTE } from './cleListe';
import { baseVierge, ecrireBrut, MOTEURS_INDEX, moteurIndex } from './outils-test';
import { pagesIndex } from './pagesIndex';

const T = 'cotisations_tontine';
beforeEach(baseVierge);

// Runs of equal keys of every length around the page sizes read below, the longest at both ends of
// the range, and records of the other mode on either side of it.
const RUNS = [14, 1, 2, 1, 5, 3, 1, 7, 2, 1, 14];
async function remplir(): Promise<void> {
  let n = 0;
  for (const [i, longueur] of RUNS.entries()) {
    for (let j = 0; j < longueur; j++) {
      // Ids out of key order, so that the primary key order within a run is not the writing order.
      const id = `f-${String((n++ * 37) % 101).padStart(3, '0')}`;
      await ecrireBrut(T, { id, [CLE_LISTE]: [0, `c${String(i).padStart(2, '0')}`, '2026-01-01T00:00:00.000Z'] });
    }
  }
  await ecrireBrut(T, { id: 'avant', [CLE_LISTE]: [-1, 'z', 'z'] });
  await ecrireBrut(T, { id: 'apres', [CLE_LISTE]: [1, '', ''] });
}

const PLAGE = () => IDBKeyRange.bound([0], [0, []]);

/** The ids of the range one cursor step at a time: the order the pages must give. */
async function parCurseur(sens: 'next' | 'prev'): Promise<string[]> {
  const ids: string[] = [];
  let c = await (await ouvrirBase()).transaction(T).store.index(CLE_LISTE).openCursor(PLAGE(), sens);
  for (; c; c = await c.continue()) ids.push(c.primaryKey as string);
  return ids;
}

async function parPages(sens: 'next' | 'prev', taille: number): Promise<string[]> {
  const tx = (await ouvrirBase()).transaction(T);
  const pages = pagesIndex(unwrap(tx.store.index(CLE_LISTE)), PLAGE(), sens);
  const ids: string[] = [];
  for (let page = await pages.suivante(taille); page.length > 0; page = await pages.suivante(taille)) {
    for (const { cle, fiche } of page) {
      expect(cle).toEqual(fiche[CLE_LISTE]);
      ids.push(fiche.id);
    }
  }
  return ids;
}

describe.each(MOTEURS_INDEX)('index pages, %s', (_moteur, sansEnregistrements) => {
  moteurIndex(sansEnregistrements);

  it.each(['next', 'prev'] as const)('%s: every record once, in cursor order, whatever the page size', async (sens) => {
    await remplir();
    const attendus = await parCurseur(sens);
    expect(attendus).toHaveLength(51);
    for (const taille of [1, 2, 3, 4, 6, 13, 14, 15, 100]) expect([taille, await parPages(sens, taille)]).toEqual([taille, attendus]);
  });

  it('gives nothing for an empty range', async () => {
    await ecrireBrut(T, { id: 'autre', [CLE_LISTE]: [1, '', ''] });
    for (const sens of ['next', 'prev'] as const) expect(await parPages(sens, 5)).toEqual([]);
  });
});
