import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TABLE_JOURNAL, TABLE_META } from './base';
import { enregistrerFiche, supprimerFiches, type Fiche } from './fiches';
import { lireJournal, verifierChaineJournal } from './journal';
import { baseVierge, ecrireBrut, toutLire, valeurDe } from './outils-test';
import { lireTombstones, MAX_TOMBSTONES, type Tombstone } from './tombstones';

const T = 'cotisations_tontine';
beforeEach(baseVierge);
afterEach(() => {
  vi.restoreAllMocks();
});

const journal = async () => valeurDe(await lireJournal()).map((e) => [e.action, e.cible, e.details, e.utilisateur]);
const tombstones = async () => valeurDe(await lireTombstones());
const lire = async (id: string) => (await toutLire<Fiche>(T)).find((f) => f.id === id);

describe('enregistrerFiche', () => {
  it('creates a record with a complete envelope and journals CREATION', async () => {
    const f = valeurDe(await enregistrerFiche(T, { nom_membre: 'Awa', montant_verse: 5000 }, 'caissiere'));
    expect(f).toMatchObject({ nom_membre: 'Awa', montant_verse: 5000, version_enregistrement: 1, est_exemple: false, est_formation: false });
    expect(f.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(f.op_uuid).toMatch(/^[0-9a-f-]{36}$/);
    expect(f.op_uuid).not.toBe(f.id);
    expect(f.cree_le).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(f.modifie_le).toBe(f.cree_le);
    expect(await lire(f.id)).toEqual(f);
    expect(await journal()).toEqual([['CREATION', `${T}:${f.id}`, 'version=1', 'caissiere']]);
  });

  it('a replay with the same op_uuid changes nothing and journals nothing', async () => {
    const premiere = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'op1', nom_membre: 'Awa' }));
    const rejouee = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'op1', nom_membre: 'Autre' }));
    expect(rejouee).toEqual(premiere);
    expect(await lire('r1')).toEqual(premiere);
    expect(await journal()).toHaveLength(1);
  });

  it('a new op_uuid adds exactly 1 to the version whatever the record states, keeps cree_le and unsent properties', async () => {
    const v1 = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'op1', nom_membre: 'Awa', observations: 'à garder', autre: [1, 2] }));
    await new Promise((r) => setTimeout(r, 3));
    const v2 = valeurDe(
      await enregistrerFiche(T, { id: 'r1', op_uuid: 'op2', nom_membre: 'Awa K.', version_enregistrement: 40, cree_le: '1999-01-01T00:00:00.000Z' }),
    );
    expect(v2).toMatchObject({ nom_membre: 'Awa K.', observations: 'à garder', autre: [1, 2], version_enregistrement: 2, cree_le: v1.cree_le });
    expect(v2.modifie_le > v1.modifie_le).toBe(true);
    const v3 = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'op3', version_enregistrement: 1 }));
    expect(v3.version_enregistrement).toBe(3);
    expect((await journal()).map((e) => e.slice(0, 3))).toEqual([
      ['CREATION', `${T}:r1`, 'version=1'],
      ['MODIFICATION', `${T}:r1`, 'version=2'],
      ['MODIFICATION', `${T}:r1`, 'version=3'],
    ]);
  });

  it.each([
    { cas: 'incoming says true', stocke: false, entrant: true, attendu: true },
    { cas: 'incoming says false (edited example)', stocke: true, entrant: false, attendu: false },
    { cas: 'incoming says nothing: the stored value stays', stocke: true, entrant: undefined, attendu: true },
  ])('est_exemple is never decided by the upsert: $cas', async ({ stocke, entrant, attendu }) => {
    await enregistrerFiche(T, { id: 'r1', op_uuid: 'a', est_exemple: stocke });
    const f = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'b', ...(entrant === undefined ? {} : { est_exemple: entrant }) }));
    expect(f.est_exemple).toBe(attendu);
  });

  it.each([
    { cas: 'missing', id: undefined },
    { cas: 'empty', id: '' },
  ])('an id or op_uuid that is $cas gets a fresh UUID', async ({ id }) => {
    const a = valeurDe(await enregistrerFiche(T, { id, op_uuid: id }));
    const b = valeurDe(await enregistrerFiche(T, { id, op_uuid: id }));
    expect(a.id).toHaveLength(36);
    expect(a.id).not.toBe(b.id);
    expect(a.op_uuid).toHaveLength(36);
    expect(await toutLire(T)).toHaveLength(2);
  });

  it('a record deleted earlier comes back as new (version 1, CREATION) and loses its tombstone', async () => {
    await enregistrerFiche(T, { id: 'r1', op_uuid: 'a' });
    await enregistrerFiche(T, { id: 'r2', op_uuid: 'a' });
    await supprimerFiches(T, ['r1', 'r2']);
    const f = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'b', version_enregistrement: 7 }));
    expect(f.version_enregistrement).toBe(1);
    expect((await journal()).at(-1)!.slice(0, 3)).toEqual(['CREATION', `${T}:r1`, 'version=1']);
    expect((await tombstones()).map((t) => t.id)).toEqual(['r2']);
  });

  it('a training write stores est_formation true, journals nothing and leaves the tombstone in place', async () => {
    await supprimerFiches(T, ['r1']);
    const avant = await journal();
    const f = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'a', est_formation: false }, 'eleve', true));
    expect(f.est_formation).toBe(true);
    expect(await journal()).toEqual(avant);
    expect((await tombstones()).map((t) => t.id)).toEqual(['r1']);
    // Leaving training: the next ordinary write clears the flag.
    expect(valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'b' })).est_formation).toBe(false);
  });

  it('a training write carries the index key of its flag, an ordinary write takes it off', async () => {
    expect(valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'a' }, 'eleve', true))).toMatchObject({ est_formation: true, cle_formation: 1 });
    expect(valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'b', cle_formation: 1 }))).not.toHaveProperty('cle_formation');
    expect(valeurDe(await enregistrerFiche(T, { id: 'r2', op_uuid: 'c', cle_formation: 1 }))).not.toHaveProperty('cle_formation');
  });

  it('a value that cannot be stored leaves neither the record, nor a tombstone change, nor a journal entry', async () => {
    await enregistrerFiche(T, { id: 'r1', op_uuid: 'a', nom_membre: 'Awa' });
    await supprimerFiches(T, ['r9']);
    const avant = { fiches: await toutLire(T), meta: await toutLire(TABLE_META), journal: await toutLire(TABLE_JOURNAL) };

    const r = await enregistrerFiche(T, { id: 'r1', op_uuid: 'b', nom_membre: () => 'illisible' });
    expect(r).toEqual({ ok: false, message: 'Enregistrement de la fiche impossible : une valeur ne peut pas être enregistrée telle quelle.' });
    const r2 = await enregistrerFiche(T, { id: 'r9', op_uuid: 'b', piece: Symbol('x') });
    expect(r2.ok).toBe(false);

    expect({ fiches: await toutLire(T), meta: await toutLire(TABLE_META), journal: await toutLire(TABLE_JOURNAL) }).toEqual(avant);
    expect(valeurDe(await verifierChaineJournal()).intact).toBe(true);
  });

  it('a journal insert that fails after the record was put takes the record change back with it', async () => {
    const premiere = valeurDe(await enregistrerFiche(T, { id: 'r1', op_uuid: 'a', nom_membre: 'Awa' }));
    const entreeExistante = (await toutLire<{ id: string }>(TABLE_JOURNAL))[0]!.id;
    // The next journal entry draws an id that is already taken: its insert fails last in the transaction.
    vi.spyOn(globalThis.crypto, 'randomUUID').mockReturnValue(entreeExistante as `${string}-${string}-${string}-${string}-${string}`);
    const r = await enregistrerFiche(T, { id: 'r1', op_uuid: 'b', nom_membre: 'Changé' });
    expect(r).toEqual({ ok: false, message: 'Enregistrement de la fiche impossible : un identifiant existe déjà.' });
    const r2 = await supprimerFiches(T, ['r1']);
    expect(r2).toEqual({ ok: false, message: 'Suppression impossible : un identifiant existe déjà.' });
    expect(await toutLire(T)).toEqual([premiere]);
    expect(await tombstones()).toEqual([]);
    expect(await toutLire(TABLE_JOURNAL)).toHaveLength(1);
  });

  it.each([
    { cas: 'an unknown table', table: 'comptes', fiche: {}, message: "La table « comptes » n'est pas une table de module." },
    { cas: 'a record that is not an object', table: T, fiche: null, message: "La fiche à enregistrer n'est pas un objet." },
  ])('refuses $cas with a French message', async ({ table, fiche, message }) => {
    expect(await enregistrerFiche(table, fiche as never)).toEqual({ ok: false, message });
    expect(await toutLire(TABLE_JOURNAL)).toEqual([]);
  });
});

describe('supprimerFiches', () => {
  it('deleting training records is journalled but leaves no tombstone; real and unknown ids still get theirs', async () => {
    await enregistrerFiche(T, { id: 'essai', op_uuid: 'a' }, 'eleve', true);
    await enregistrerFiche(T, { id: 'reel', op_uuid: 'b' }, 'eleve');
    const avant = await journal();
    expect(valeurDe(await supprimerFiches(T, ['essai', 'reel', 'inconnu'], 'eleve'))).toBe(3);
    expect((await tombstones()).map((t) => t.id)).toEqual(['reel', 'inconnu']);
    expect((await journal()).slice(avant.length)).toEqual([['SUPPRESSION_GROUPEE', T, 'nb=3', 'eleve']]);
    expect(await toutLire(T)).toEqual([]);
  });

  it('practice deletions never push real tombstones out of a full list', async () => {
    const reelles: Tombstone[] = Array.from({ length: MAX_TOMBSTONES }, (_, i) => ({ table: T, id: `reelle-${i}`, deleted_at: 'x', deleted_by: 'awa' }));
    await ecrireBrut(TABLE_META, { cle: 'tombstones_sync', valeur: reelles });
    await enregistrerFiche(T, { id: 'essai-1', op_uuid: 'a' }, 'eleve', true);
    await enregistrerFiche(T, { id: 'essai-2', op_uuid: 'b' }, 'eleve', true);
    await supprimerFiches(T, ['essai-1', 'essai-2'], 'eleve');
    expect(await tombstones()).toEqual(reelles);
  });

  it('counts the ids asked for, tombstones each one, journals nb= that count', async () => {
    await enregistrerFiche(T, { id: 'a', op_uuid: '1' });
    await enregistrerFiche(T, { id: 'b', op_uuid: '1' });
    await enregistrerFiche(T, { id: 'garde', op_uuid: '1' });
    expect(valeurDe(await supprimerFiches(T, ['a', 'b', 'absent'], 'awa'))).toBe(3);
    expect((await toutLire<Fiche>(T)).map((f) => f.id)).toEqual(['garde']);
    const ts = await tombstones();
    expect(ts.map((t) => [t.table, t.id, t.deleted_by])).toEqual([
      [T, 'a', 'awa'],
      [T, 'b', 'awa'],
      [T, 'absent', 'awa'],
    ]);
    expect(ts[0]!.deleted_at).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect((await journal()).at(-1)).toEqual(['SUPPRESSION_GROUPEE', T, 'nb=3', 'awa']);
  });

  it('an empty list returns 0 and writes nothing', async () => {
    expect(valeurDe(await supprimerFiches(T, []))).toBe(0);
    expect(await toutLire(TABLE_JOURNAL)).toEqual([]);
    expect(await tombstones()).toEqual([]);
  });

  it('deleting twice keeps one tombstone, at its first place, with the later time', async () => {
    await supprimerFiches(T, ['x']);
    await supprimerFiches('membres_tontine', ['x']);
    const premiere = (await tombstones())[0]!;
    await new Promise((r) => setTimeout(r, 3));
    await supprimerFiches(T, ['x']);
    const ts = await tombstones();
    expect(ts.map((t) => `${t.table}|${t.id}`)).toEqual([`${T}|x`, 'membres_tontine|x']);
    expect(ts[0]!.deleted_at > premiere.deleted_at).toBe(true);
  });

  it('after 2001 distinct deletions 2000 tombstones remain and the first one is gone', async () => {
    const ids = Array.from({ length: 2001 }, (_, i) => `id-${i}`);
    await supprimerFiches(T, ids.slice(0, 1000));
    await supprimerFiches(T, ids.slice(1000));
    const ts = await tombstones();
    expect(ts).toHaveLength(2000);
    expect(ts[0]!.id).toBe('id-1');
    expect(ts.at(-1)!.id).toBe('id-2000');
  });

  it('a failure leaves the records, the tombstones and the journal as they were', async () => {
    await enregistrerFiche(T, { id: 'a', op_uuid: '1' });
    // A user identifier that cannot be stored makes the tombstone write fail after the deletions were issued.
    const utilisateurIllisible = (() => 'x') as unknown as string;
    const r = await supprimerFiches(T, ['a'], utilisateurIllisible);
    expect(r.ok).toBe(false);
    expect((await toutLire<Fiche>(T)).map((f) => f.id)).toEqual(['a']);
    expect(await tombstones()).toEqual([]);
    expect(await journal()).toHaveLength(1);
  });
});

describe('tombstone list read from the store', () => {
  it.each([
    { cas: 'missing row', ligne: undefined },
    { cas: 'not a list', ligne: { cle: 'tombstones_sync', valeur: { a: 1 } } },
  ])('a $cas reads as empty', async ({ ligne }) => {
    if (ligne) await ecrireBrut(TABLE_META, ligne);
    expect(await tombstones()).toEqual([] satisfies Tombstone[]);
  });
});
