import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { horodatageFichier } from '../../documents/noms';
import { TABLE_JOURNAL, TABLE_META } from '../base';
import { genererExemples } from '../exemples';
import { enregistrerFiche, supprimerFiches, type Fiche } from '../fiches';
import { lireJournal } from '../journal';
import { baseVierge, ecrireBrut, lireDonnees, toutLire, valeurDe } from '../outils-test';
import { lireTombstones } from '../tombstones';
import { exporterPaquetSync, fusionnerLignes, importerPaquetSync, type PaquetSync } from './paquet';

beforeEach(baseVierge);
afterEach(() => vi.restoreAllMocks());

const fiche = (id: string, version: unknown, extra: Record<string, unknown> = {}) => ({
  id, op_uuid: `op-${id}-${String(version)}`, version_enregistrement: version, cree_le: '2026-01-01T00:00:00.000Z',
  modifie_le: '2026-01-01T00:00:00.000Z', est_exemple: false, est_formation: false, nom_membre: 'Awa', ...extra,
});

describe('fusionnerLignes', () => {
  const stockee = fiche('x', 3);
  it.each([
    { cas: 'absent: added', stockees: [], entrante: fiche('x', 1), issue: 'ajoutes' },
    { cas: 'newer: replaces', stockees: [stockee], entrante: fiche('x', 4, { nom_membre: 'Bintou' }), issue: 'remplaces' },
    { cas: 'newer with the same content: replaces', stockees: [stockee], entrante: fiche('x', 4), issue: 'remplaces' },
    { cas: 'older: ignored, even with other content and a later date', stockees: [stockee], entrante: fiche('x', 2, { nom_membre: 'Bintou', modifie_le: '2030-01-01T00:00:00.000Z' }), issue: null },
    { cas: 'equal and the same: ignored', stockees: [stockee], entrante: fiche('x', 3), issue: null },
    { cas: 'equal, differing only in modifie_le and op_uuid: ignored', stockees: [stockee], entrante: fiche('x', 3, { op_uuid: 'autre', modifie_le: '2030-01-01T00:00:00.000Z' }), issue: null },
    { cas: 'equal, one field differs: conflict', stockees: [stockee], entrante: fiche('x', 3, { nom_membre: 'Bintou' }), issue: 'conflits' },
    { cas: 'equal, a number against its text: conflict', stockees: [fiche('x', 3, { quantite: 5 })], entrante: fiche('x', 3, { quantite: '5' }), issue: 'conflits' },
    { cas: 'equal, a property on one side only: conflict', stockees: [stockee], entrante: fiche('x', 3, { telephone: '' }), issue: 'conflits' },
    { cas: 'equal, est_exemple differs: conflict', stockees: [stockee], entrante: fiche('x', 3, { est_exemple: true }), issue: 'conflits' },
    { cas: 'versions compared as numbers, not as text', stockees: [fiche('x', 9)], entrante: fiche('x', '10'), issue: 'remplaces' },
    { cas: 'equal nested values in another key order: ignored', stockees: [fiche('x', 3, { n: { a: 1, b: [1, 2] } })], entrante: fiche('x', 3, { n: { b: [1, 2], a: 1 } }), issue: null },
  ])('$cas', ({ stockees, entrante, issue }) => {
    const r = fusionnerLignes(stockees, [entrante], 'membres_tontine');
    expect({ ajoutes: r.ajoutes.length, remplaces: r.remplaces.length, conflits: r.conflits.length }).toEqual({
      ajoutes: issue === 'ajoutes' ? 1 : 0, remplaces: issue === 'remplaces' ? 1 : 0, conflits: issue === 'conflits' ? 1 : 0,
    });
    if (issue === 'conflits') expect(r.conflits[0]).toEqual({ id: 'x', table: 'membres_tontine', local: stockees[0], distant: entrante, source: 'paquet' });
    if (issue === 'remplaces') expect(r.remplaces[0]).toBe(entrante);
  });
});

/** A package file as another installation would write it. */
const paquet = (tables: Record<string, unknown>, tombstones: unknown[] = []) =>
  JSON.stringify({ version_format: 1, appareil_emetteur: 'autre', genere_le: '2026-12-01T00:00:00.000Z', tables, tombstones }, null, 2);

const etatStore = async () => ({
  cotisations: await toutLire<Fiche>('cotisations_tontine'),
  membres: await toutLire<Fiche>('membres_tontine'),
  tombstones: valeurDe(await lireTombstones()),
});

describe('importerPaquetSync', () => {
  it('adds, replaces and deletes; the same package a second time changes nothing', async () => {
    await ecrireBrut('membres_tontine', fiche('plus-ancienne', 1));
    await ecrireBrut('membres_tontine', fiche('plus-recente', 5));
    // Changed here after the other device deleted it: the marker still wins.
    await ecrireBrut('cotisations_tontine', fiche('supprimee-la-bas', 7, { modifie_le: '2030-01-01T00:00:00.000Z' }));
    const texte = paquet(
      {
        membres_tontine: [fiche('nouvelle', 1), fiche('plus-ancienne', 2, { nom_membre: 'Bintou' }), fiche('plus-recente', 4, { nom_membre: 'Bintou' })],
        caisse_secours: 'pas une liste',
        inconnue: [fiche('z', 1)],
      },
      [{ table: 'cotisations_tontine', id: 'supprimee-la-bas', deleted_at: '2026-11-01T00:00:00.000Z', deleted_by: 'bintou' }],
    );

    const r = valeurDe(await importerPaquetSync(texte, 'awa'));
    expect(r).toEqual({ ajoutes: 1, remplaces: 1, supprimes: 1, conflits: [], message: 'Synchronisation : 1 ajouté(s), 1 mis à jour, 1 supprimé(s), 0 conflit(s) à arbitrer.' });
    const membres = new Map((await lireDonnees<Fiche>('membres_tontine')).map((f) => [f.id, f]));
    // Stored exactly as the package holds them: no version increment.
    expect(membres.get('plus-ancienne')).toEqual(fiche('plus-ancienne', 2, { nom_membre: 'Bintou' }));
    expect(membres.get('plus-recente')).toEqual(fiche('plus-recente', 5));
    expect(await toutLire('cotisations_tontine')).toEqual([]);
    expect(await toutLire('caisse_secours')).toEqual([]);
    const journal = valeurDe(await lireJournal()).map((e) => [e.action, e.cible, e.details, e.utilisateur]);
    expect(journal).toEqual([
      ['SYNC_TOMBSTONES', 'sync_locale', 'nb=1', 'awa'],
      ['IMPORT_PAQUET_SYNC', 'paquet_sync', 'ajoutes=1;remplaces=1;supprimes=1;conflits=0', 'awa'],
    ]);

    const avant = await etatStore();
    expect(valeurDe(await importerPaquetSync(texte, 'awa')).message).toBe('Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
    expect(await etatStore()).toEqual(avant);
    expect(valeurDe(await lireJournal()).at(-1)!.details).toBe('ajoutes=0;remplaces=0;supprimes=0;conflits=0');
  });

  it('a record of the same version with other content is handed back as a conflict and not written', async () => {
    await ecrireBrut('membres_tontine', fiche('m', 3));
    const r = valeurDe(await importerPaquetSync(paquet({ membres_tontine: [fiche('m', 3, { nom_membre: 'Bintou' })] })));
    expect(r.conflits).toEqual([{ id: 'm', table: 'membres_tontine', local: fiche('m', 3), distant: fiche('m', 3, { nom_membre: 'Bintou' }), source: 'paquet' }]);
    expect(r.message).toBe('Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 1 conflit(s) à arbitrer.');
    expect(await lireDonnees('membres_tontine')).toEqual([fiche('m', 3)]);
  });

  it('an empty tombstone list journals no deletion and leaves the local markers alone', async () => {
    await supprimerFiches('membres_tontine', ['local']);
    const avant = valeurDe(await lireTombstones());
    valeurDe(await importerPaquetSync(paquet({}, [])));
    expect(valeurDe(await lireTombstones())).toEqual(avant);
    expect(valeurDe(await lireJournal()).map((e) => e.action)).toEqual(['SUPPRESSION_GROUPEE', 'IMPORT_PAQUET_SYNC']);
  });

  it('a number id is stored as text, so the record can be edited and deleted afterwards', async () => {
    valeurDe(await importerPaquetSync(paquet({ membres_tontine: [fiche(7 as unknown as string, 1)] })));
    expect((await toutLire<Fiche>('membres_tontine')).map((f) => f.id)).toEqual(['7']);
    expect(valeurDe(await enregistrerFiche('membres_tontine', { id: '7', op_uuid: 'modif', nom_membre: 'Bintou' })).version_enregistrement).toBe(2);
    valeurDe(await supprimerFiches('membres_tontine', ['7']));
    expect(await toutLire('membres_tontine')).toEqual([]);
  });

  it.each([
    { cas: 'text that is not JSON', texte: '{"tables": ' },
    { cas: 'JSON that is not an object', texte: '[1, 2]' },
    { cas: 'a record without id', texte: paquet({ membres_tontine: [fiche('ok', 1), { nom_membre: 'sans id' }] }, [{ table: 'membres_tontine', id: 'garde', deleted_at: 'x', deleted_by: 'y' }]) },
    { cas: 'a record whose id is an object', texte: paquet({ membres_tontine: [fiche({ a: 1 } as unknown as string, 1)] }) },
    { cas: 'a record that is not an object', texte: paquet({ membres_tontine: ['texte'] }) },
  ])('$cas: "Fichier de synchronisation invalide." and nothing changes', async ({ texte }) => {
    await ecrireBrut('membres_tontine', fiche('garde', 1));
    const avant = { ...(await etatStore()), journal: await toutLire(TABLE_JOURNAL) };
    expect(await importerPaquetSync(texte)).toEqual({ ok: false, message: 'Fichier de synchronisation invalide.' });
    expect({ ...(await etatStore()), journal: await toutLire(TABLE_JOURNAL) }).toEqual(avant);
  });

  it('a write that fails part way leaves nothing of the package behind, deletions and journal included', async () => {
    await ecrireBrut('cotisations_tontine', fiche('c', 1));
    const put = IDBObjectStore.prototype.put;
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore, valeur: unknown, cle?: IDBValidKey) {
      if ((valeur as { id?: unknown }).id === 'piege') throw new DOMException('plein', 'QuotaExceededError');
      return put.call(this, valeur, cle);
    });
    const avant = { ...(await etatStore()), journal: await toutLire(TABLE_JOURNAL), meta: await toutLire(TABLE_META) };
    const r = await importerPaquetSync(
      paquet({ cotisations_tontine: [fiche('a', 1)], membres_tontine: [fiche('b', 1), fiche('piege', 1)] }, [
        { table: 'cotisations_tontine', id: 'c', deleted_at: 'x', deleted_by: 'y' },
      ]),
    );
    expect(r).toEqual({
      ok: false,
      message: "Import du paquet de synchronisation impossible : l'espace de stockage de l'appareil est plein. Aucune donnée n'a été modifiée.",
    });
    expect({ ...(await etatStore()), journal: await toutLire(TABLE_JOURNAL), meta: await toutLire(TABLE_META) }).toEqual(avant);
  });
});

describe('exporterPaquetSync', () => {
  it('carries examples and the tombstones but no training record, under its name, and names the device the same way each time', async () => {
    await genererExemples();
    await enregistrerFiche('membres_tontine', { id: 'formation-1' }, 'awa', true);
    await supprimerFiches('caisse_secours', ['ex-module5-1', 'absente']);
    const fichiers: { nom: string; type: string; texte: string }[] = [];
    const services = {
      enregistrerFichier: async (nom: string, type: string, base64: string) => {
        fichiers.push({ nom, type, texte: Buffer.from(base64, 'base64').toString('utf8') });
        return { ok: true, message: 'Fichier enregistré dans : /x', chemin: '/x' };
      },
    };
    expect(await exporterPaquetSync(services)).toEqual({ ok: true, message: 'Paquet de synchronisation exporté (incluant 2 suppression(s)). Fichier enregistré dans : /x' });
    await exporterPaquetSync(services);
    const [premier, second] = fichiers.map((f) => JSON.parse(f.texte) as PaquetSync);
    expect(fichiers[0]!.nom).toBe(`Paquet de synchronisation KOVALI ${horodatageFichier(Date.parse(premier!.genere_le))}.json`);
    expect(fichiers[0]!.type).toBe('application/json');
    expect(fichiers[0]!.texte).toBe(JSON.stringify(premier, null, 2));
    expect(Object.keys(premier!)).toEqual(['version_format', 'appareil_emetteur', 'genere_le', 'tables', 'tombstones']);
    expect(Object.keys(premier!.tables)).toEqual(['cotisations_tontine', 'groupes_tontine', 'levees_rotatives', 'membres_tontine', 'caisse_secours']);
    expect(premier!.tables.membres_tontine!.map((f) => f.id).sort()).toEqual(['ex-module4-1', 'ex-module4-2', 'ex-module4-3']);
    expect(premier!.tombstones.map((t) => t.id)).toEqual(['ex-module5-1', 'absente']);
    expect(premier!.appareil_emetteur).toMatch(/^appareil-[0-9a-f]{8}$/);
    expect(second!.appareil_emetteur).toBe(premier!.appareil_emetteur);

    // Imported back here: nothing to do.
    expect(valeurDe(await importerPaquetSync(fichiers[0]!.texte)).message).toBe(
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.',
    );
  });
});
