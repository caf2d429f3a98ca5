import { beforeEach, describe, expect, it } from 'vitest';
import { importerPaquetSync } from './sauvegarde/paquet';
import { resoudreConflit } from '../team/conflits';
import { cumulerCotisations, memesCumuls } from '../membres/cumuls';
import { lireCumuls, reconstruireCumuls, TABLE_COTISATIONS } from './cumuls';
import { effacerExemples, genererExemples } from './exemples';
import { enregistrerFiche, supprimerFiches } from './fiches';
import { baseVierge, ecrireBrut, toutLire, valeurDe } from './outils-test';
import { restaurerTables } from './restauration';
import { appliquerTombstones } from './tombstones';

beforeEach(baseVierge);

const T = TABLE_COTISATIONS;
const cot = (id: string, nom_membre: string, montant_verse: number, extra: Record<string, unknown> = {}) => ({
  id,
  nom_membre,
  nom_groupe: 'Tontine du Marché',
  montant_total: 10000,
  montant_verse,
  reste_a_payer: 10000 - montant_verse,
  ...extra,
});

/** The stored totals, checked against the totals recomputed from every stored contribution. */
async function cumulsJustes(): Promise<boolean> {
  const cumuls = valeurDe(await lireCumuls());
  if (cumuls === null) throw new Error('totaux périmés');
  return memesCumuls(cumuls, cumulerCotisations(await toutLire(T)));
}

describe('the members’ running contribution totals in the store', () => {
  it('are stale until first computed, then follow every save and deletion in the same transaction', async () => {
    await enregistrerFiche(T, cot('a', 'Awa Moukoko', 5000));
    expect(valeurDe(await lireCumuls())).toBeNull();
    const { cumuls, fiches } = valeurDe(await reconstruireCumuls());
    expect([cumuls.get('awa moukoko')?.retard, fiches.map((f) => f.id)]).toEqual([5000, ['a']]);

    await enregistrerFiche(T, cot('b', 'AWA MOUKOKO', 0));
    await enregistrerFiche(T, cot('c', 'Blaise Nkouka', 10000));
    await enregistrerFiche(T, { id: 'a', montant_verse: 10000, reste_a_payer: 0 });
    await enregistrerFiche(T, { id: 'c', nom_membre: 'Clarisse Ibara' });
    await enregistrerFiche(T, cot('p', 'Awa Moukoko', 0), 'proprietaire', true);
    await enregistrerFiche(T, cot('e', 'Awa Moukoko', 0, { est_exemple: true }));
    await enregistrerFiche('membres_tontine', { id: 'm', nom_complet: 'Awa Moukoko' });
    expect(await cumulsJustes()).toBe(true);
    await supprimerFiches(T, ['b', 'p', 'b', 'inconnue']);
    expect(await cumulsJustes()).toBe(true);
    const apres = valeurDe(await lireCumuls())!;
    expect([...apres.values()].map((c) => [c.cle, c.nombre, c.retard])).toEqual([
      ['awa moukoko', 1, 0],
      ['clarisse ibara', 1, 0],
    ]);
  });

  it.each([
    ['a restore', () => restaurerTables({ [T]: [cot('r', 'Rosine Ebata', 0)] })],
    ['a sync package', () => importerPaquetSync(JSON.stringify({ version_format: 1, appareil_emetteur: 'autre', genere_le: '2026-12-01T00:00:00.000Z', tables: { [T]: [{ ...cot('k', 'Rosine Ebata', 0), version_enregistrement: 1, modifie_le: '2026-12-01T00:00:00.000Z' }] }, tombstones: [] }))],
    ['received deletions', () => appliquerTombstones([{ table: T, id: 'a', deleted_at: '2026-12-01T00:00:00.000Z', deleted_by: 'awa' }])],
    ['examples loaded', () => genererExemples()],
    ['examples cleared', async () => {
      await ecrireBrut(T, cot('x', 'Awa Moukoko', 0, { est_exemple: true }));
      return effacerExemples();
    }],
    ['a conflict settled', () => resoudreConflit({ id: 'a', table: T, local: cot('a', 'Awa Moukoko', 5000), distant: cot('a', 'Awa Moukoko', 0), source: 'paquet' }, 'distant')],
  ])('are never wrong after %s: kept right, or stale until rebuilt', async (_cas, ecrire) => {
    await enregistrerFiche(T, cot('a', 'Awa Moukoko', 5000));
    valeurDe(await reconstruireCumuls());
    expect((await ecrire()).ok).toBe(true);
    const lus = valeurDe(await lireCumuls());
    if (lus !== null) expect(await cumulsJustes()).toBe(true);
    valeurDe(await reconstruireCumuls());
    expect(await cumulsJustes()).toBe(true);
  });

  it('are taken for stale when a row was written around the write paths', async () => {
    valeurDe(await reconstruireCumuls());
    await ecrireBrut(T, cot('z', 'Awa Moukoko', 0));
    expect(valeurDe(await lireCumuls())).toBeNull();
  });
});
