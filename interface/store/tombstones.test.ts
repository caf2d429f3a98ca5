import { beforeEach, describe, expect, it } from 'vitest';
import { TABLE_JOURNAL } from './base';
import { enregistrerFiche, supprimerFiches, type Fiche } from './fiches';
import { lireJournal } from './journal';
import { baseVierge, toutLire, valeurDe } from './outils-test';
import { appliquerTombstones, fusionnerListes, fusionnerTombstones, lireTombstones, type Tombstone } from './tombstones';

beforeEach(baseVierge);

const t = (table: string, id: string, deleted_at = '2026-11-28T09:00:00.000Z'): Tombstone => ({ table, id, deleted_at, deleted_by: 'awa' });
const cles = (liste: readonly Tombstone[]) => liste.map((x) => `${x.table}|${x.id}`);

describe('fusionnerListes', () => {
  it.each([
    { cas: 'new keys go to the end', stockees: [t('a', '1')], recues: [t('b', '1'), t('a', '2')], attendu: ['a|1', 'b|1', 'a|2'] },
    { cas: 'a known key keeps its place', stockees: [t('a', '1'), t('a', '2')], recues: [t('a', '1', 'plus tard')], attendu: ['a|1', 'a|2'] },
    { cas: 'same id in two tables are two keys', stockees: [t('a', '1')], recues: [t('b', '1')], attendu: ['a|1', 'b|1'] },
  ])('$cas', ({ stockees, recues, attendu }) => {
    expect(cles(fusionnerListes(stockees, recues))).toEqual(attendu);
  });

  it('the replacing tombstone wins and only the last 2000 places are kept', () => {
    expect(fusionnerListes([t('a', '1')], [t('a', '1', 'plus tard')])[0]!.deleted_at).toBe('plus tard');
    const stockees = Array.from({ length: 2000 }, (_, i) => t('a', String(i)));
    const fusion = fusionnerListes(stockees, [t('a', '0', 'x'), t('a', 'neuf')]);
    expect(fusion).toHaveLength(2000);
    // Key 0 kept its first place even when replaced, so it is the one pushed out.
    expect(cles(fusion).slice(0, 1)).toEqual(['a|1']);
    expect(cles(fusion).at(-1)).toBe('a|neuf');
  });
});

describe('fusionnerTombstones', () => {
  it('stores and returns the merged list, non-module tables included', async () => {
    await supprimerFiches('cotisations_tontine', ['x']);
    const fusion = valeurDe(await fusionnerTombstones([t('inconnue', 'y'), t('cotisations_tontine', 'x', 'z')]));
    expect(cles(fusion)).toEqual(['cotisations_tontine|x', 'inconnue|y']);
    expect(valeurDe(await lireTombstones())).toEqual(fusion);
  });
});

describe('appliquerTombstones', () => {
  it('deletes existing records (even changed later), skips foreign tables and empty ids, merges all, journals the count', async () => {
    await enregistrerFiche('membres_tontine', { id: 'm1', op_uuid: '1' });
    await enregistrerFiche('membres_tontine', { id: 'm2', op_uuid: '1' });
    await enregistrerFiche('caisse_secours', { id: 'c1', op_uuid: '1' });
    const recues = [t('membres_tontine', 'm1', '2000-01-01T00:00:00.000Z'), t('caisse_secours', 'c1'), t('comptes', 'm2'), t('membres_tontine', ''), t('membres_tontine', 'absent')];
    expect(valeurDe(await appliquerTombstones(recues, 'awa'))).toBe(2);
    expect((await toutLire<Fiche>('membres_tontine')).map((f) => f.id)).toEqual(['m2']);
    expect(await toutLire('caisse_secours')).toEqual([]);
    expect(cles(valeurDe(await lireTombstones()))).toEqual(cles(recues));
    const e = valeurDe(await lireJournal()).at(-1)!;
    expect([e.action, e.cible, e.details, e.utilisateur]).toEqual(['SYNC_TOMBSTONES', 'sync_locale', 'nb=2', 'awa']);
  });

  it('tombstones for absent records delete nothing and journal nothing, but are kept', async () => {
    expect(valeurDe(await appliquerTombstones([t('membres_tontine', 'absent')]))).toBe(0);
    expect(await toutLire(TABLE_JOURNAL)).toEqual([]);
    expect(cles(valeurDe(await lireTombstones()))).toEqual(['membres_tontine|absent']);
  });

  it('an empty list returns 0 and writes nothing', async () => {
    expect(valeurDe(await appliquerTombstones([]))).toBe(0);
    expect(valeurDe(await lireTombstones())).toEqual([]);
  });

  it('a failure deletes nothing', async () => {
    await enregistrerFiche('membres_tontine', { id: 'm1', op_uuid: '1' });
    const piege = { ...t('membres_tontine', 'm1'), deleted_by: (() => 'x') as unknown as string };
    expect((await appliquerTombstones([piege])).ok).toBe(false);
    expect((await toutLire<Fiche>('membres_tontine')).map((f) => f.id)).toEqual(['m1']);
    expect(valeurDe(await lireTombstones())).toEqual([]);
    expect(await toutLire(TABLE_JOURNAL)).toHaveLength(1);
  });
});
