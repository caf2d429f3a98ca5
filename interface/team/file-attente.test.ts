import { describe, expect, it } from 'vitest';
import { CLE_FILE_ATTENTE, ajouterALaFile, lireFileAttente, retirerDeLaFile } from './file-attente';
import { donneesPartagees, type OperationEquipe } from './operation';
import { libelleAppareil } from './libelle-appareil';
import { StockageMemoire } from './outils-test';

const upsert = (op: string, id: string, extra: Record<string, unknown> = {}): OperationEquipe => ({
  op_uuid: op,
  type: 'upsert',
  table: 'module1',
  record: { id, ...extra },
  cree_le: '2026-12-13T10:00:00.000Z',
});
const suppression = (op: string, id: string): OperationEquipe => ({ op_uuid: op, type: 'delete', table: 'module1', id, cree_le: '' });

describe('offline queue in local storage', () => {
  it('adding an op_uuid already queued replaces it and moves it to the end', () => {
    const s = new StockageMemoire();
    ajouterALaFile(s, upsert('a', 'f1', { v: 1 }));
    ajouterALaFile(s, upsert('b', 'f2'));
    ajouterALaFile(s, upsert('a', 'f1', { v: 2 }));
    expect(lireFileAttente(s).map((o) => [o.op_uuid, o.record?.v])).toEqual([['b', undefined], ['a', 2]]);
  });

  it.each([
    ['no value', null],
    ['not JSON', '[{"op_uuid":'],
    ['an object', '{"op_uuid":"a"}'],
    ['a number', '42'],
  ])('%s reads as empty', (_cas, texte) => {
    const s = new StockageMemoire();
    if (texte !== null) s.setItem(CLE_FILE_ATTENTE, texte);
    expect(lireFileAttente(s)).toEqual([]);
  });

  it('a storage that throws reads as empty and refuses writes with a message', () => {
    const enPanne = new StockageMemoire({ panne: true });
    expect(lireFileAttente(enPanne)).toEqual([]);
    expect(ajouterALaFile(enPanne, upsert('a', 'f1'))).toEqual({ ok: false, message: expect.stringMatching(/pas pu être enregistré/) });
    expect(ajouterALaFile(undefined, upsert('a', 'f1')).ok).toBe(false);
  });

  it('malformed entries are dropped, well-formed ones kept in order', () => {
    const s = new StockageMemoire();
    s.setItem(
      CLE_FILE_ATTENTE,
      JSON.stringify([upsert('a', 'f1'), { op_uuid: 'x', type: 'upsert', table: 'module1' }, null, suppression('b', 'f2'), { type: 'delete', table: 't', id: 'z' }]),
    );
    expect(lireFileAttente(s).map((o) => o.op_uuid)).toEqual(['a', 'b']);
  });

  it('removing settled operations keeps those added after the queue was read', () => {
    const s = new StockageMemoire();
    ajouterALaFile(s, upsert('a', 'f1'));
    ajouterALaFile(s, upsert('b', 'f2'));
    const lue = lireFileAttente(s);
    ajouterALaFile(s, upsert('c', 'f3'));
    retirerDeLaFile(s, new Set(lue.map((o) => o.op_uuid)));
    expect(lireFileAttente(s).map((o) => o.op_uuid)).toEqual(['c']);
    retirerDeLaFile(s, new Set(['c']));
    expect(s.getItem(CLE_FILE_ATTENTE)).toBeNull();
  });
});

describe('shared data replayed from the queue', () => {
  it('upserts replace by id or come first; deletes remove; other tables and absent tables behave', () => {
    const serveur = { module1: [{ id: 'f1', v: 1 }, { id: 'f2', v: 1 }], module9: [{ id: 'z' }], module2: 'corrompu' };
    const tables = donneesPartagees(serveur, ['module1', 'module2', 'module3'], [
      upsert('a', 'f2', { v: 2 }),
      upsert('b', 'f3', { v: 1 }),
      suppression('c', 'f1'),
      { ...upsert('d', 'y'), table: 'module9' },
    ]);
    expect(tables.module1!.map((f) => [f.id, f.v])).toEqual([['f3', 1], ['f2', 2]]);
    expect(tables).toEqual({ module1: expect.any(Array), module2: [], module3: [] });
    expect(serveur.module1).toHaveLength(2);
  });
});

describe('device label', () => {
  it.each([
    ['Mozilla/5.0 (Linux; Android 13; SM-A145F) AppleWebKit/537.36 Chrome/120 Mobile Safari/537.36', 'Téléphone / Tablette Android'],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15', 'iPhone / iPad'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/120', 'Ordinateur Windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_1) Safari/605', 'Ordinateur Mac'],
    ['Mozilla/5.0 (X11; Linux x86_64) Firefox/121', 'Navigateur collaborateur'],
  ])('%s → %s', (agent, attendu) => {
    expect(libelleAppareil(agent)).toBe(attendu);
  });
});
