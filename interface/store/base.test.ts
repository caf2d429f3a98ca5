import { beforeEach, describe, expect, it } from 'vitest';
import { dansTransaction, NOM_BASE, ouvrirBase, VERSION_BASE } from './base';
import { journaliser, lireJournal } from './journal';
import { lireFiches } from './lecture';
import { baseVierge, valeurDe } from './outils-test';
import { ecrireParametre, lireParametre } from './parametres';
import { definirUtilisateurCourant, utilisateurCourant } from './utilisateur';
import { enregistrerFiche } from './fiches';

beforeEach(baseVierge);

describe('BaseLocale', () => {
  it('is named from the application identifier, at schema version 4', async () => {
    expect(NOM_BASE).toBe('kovali_com_kovali_moziba_pro');
    const base = await ouvrirBase();
    expect([base.name, base.version, VERSION_BASE]).toEqual([NOM_BASE, 4, 4]);
    expect(await ouvrirBase()).toBe(base);
  });

  it.each([
    ['comptes', 'id', ['actif', 'identifiant', 'role']],
    ['parametres', 'cle', []],
    ['journal', 'id', ['action', 'cible', 'horodatage']],
    ['meta', 'cle', []],
    ['formation', 'id', ['apprenant_id', 'etat', 'module_id']],
    ['cumuls_membres', 'cle', []],
    ['cotisations_tontine', 'id', ['cle_formation', 'cle_liste', 'cree_le', 'date_seance', 'est_exemple', 'est_formation', 'nom_groupe', 'nom_membre', 'numero_recu']],
    ['groupes_tontine', 'id', ['cle_formation', 'cle_liste', 'code_groupe', 'cree_le', 'est_exemple', 'est_formation', 'intitule_groupe', 'periodicite', 'quantite']],
    ['levees_rotatives', 'id', ['beneficiaire', 'cle_formation', 'cle_liste', 'code_tour', 'cree_le', 'date_levee', 'est_exemple', 'est_formation', 'nom_groupe']],
    ['membres_tontine', 'id', ['cle_formation', 'cle_liste', 'code_membre', 'cree_le', 'est_exemple', 'est_formation', 'nom_complet', 'role_membre', 'telephone']],
    ['caisse_secours', 'id', ['cle_formation', 'cle_liste', 'cree_le', 'date_operation', 'est_exemple', 'est_formation', 'libelle_operation', 'numero_piece', 'type_operation']],
  ])('table %s: key %s, indexes %j', async (table, cle, index) => {
    const base = await ouvrirBase();
    const magasin = base.transaction(table).objectStore(table);
    expect(magasin.keyPath).toBe(cle);
    expect([...magasin.indexNames].sort()).toEqual(index);
    for (const nom of index) expect(magasin.index(nom).keyPath).toBe(nom);
  });

  it('has exactly the eleven tables', async () => {
    expect([...(await ouvrirBase()).objectStoreNames].sort()).toEqual(
      ['caisse_secours', 'comptes', 'cotisations_tontine', 'cumuls_membres', 'formation', 'groupes_tontine', 'journal', 'levees_rotatives', 'membres_tontine', 'meta', 'parametres'],
    );
  });
});

describe('small helpers', () => {
  it('parametres rows are stored whole and read back; a missing row reads undefined', async () => {
    expect(valeurDe(await lireParametre('structure'))).toBeUndefined();
    valeurDe(await ecrireParametre('structure', { nomOrganisme: 'A', niveaux: [] }));
    valeurDe(await ecrireParametre('structure', { nomOrganisme: 'B' }));
    expect(valeurDe(await lireParametre('structure'))).toEqual({ nomOrganisme: 'B' });
  });

  it('the acting user defaults to "proprietaire" and is used when a caller names nobody', async () => {
    expect(utilisateurCourant()).toBe('proprietaire');
    definirUtilisateurCourant('awa');
    await enregistrerFiche('membres_tontine', { id: 'x' });
    definirUtilisateurCourant(null);
    await journaliser(utilisateurCourant(), 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
    expect(valeurDe(await lireJournal()).map((e) => e.utilisateur)).toEqual(['awa', 'proprietaire']);
  });

  it('reading a table that does not exist is reported in French', async () => {
    expect(await lireFiches('inexistante')).toEqual({
      ok: false,
      message: "Lecture de la table « inexistante » impossible : cette table n'existe pas dans la base de données.",
    });
  });

  it('every write transaction asks for strict durability: a save reported done is on disk', async () => {
    expect(await dansTransaction(['meta'], async (tx) => tx.durability)).toBe('strict');
  });
});

describe('upgrade from an older schema', () => {
  // A database as an earlier release made it: without the indexes and the table that came later.
  async function baseAncienne(version: number, sansIndex: readonly string[], tables: Record<string, unknown[]>): Promise<void> {
    const { openDB } = await import('idb');
    const { definitionsTables } = await import('./base');
    const ancienne = await openDB(NOM_BASE, version, {
      upgrade(base) {
        for (const t of definitionsTables().filter((d) => d.nom !== 'cumuls_membres')) {
          const magasin = base.createObjectStore(t.nom, { keyPath: t.cle });
          for (const nom of t.index.filter((n) => !sansIndex.includes(n))) magasin.createIndex(nom, nom);
        }
      },
    });
    for (const [table, lignes] of Object.entries(tables)) for (const l of lignes) await ancienne.put(table, l);
    ancienne.close();
  }

  it('from version 1: adds the indexes, keys every record and leaves the other indexes and tables readable', async () => {
    await baseAncienne(1, ['cle_formation', 'cle_liste'], {
      cotisations_tontine: [
        { id: 'reel', numero_recu: 'R1', est_formation: false, date_seance: '05/12/2026', modifie_le: 'b' },
        { id: 'ancien', numero_recu: 'R2', date_seance: '28/11/2026' },
        { id: 'essai', numero_recu: 'R3', est_formation: true },
      ],
      caisse_secours: [{ id: 'essai-2', est_formation: true }],
      journal: [{ id: 'j1', horodatage: '2026-01-01T00:00:00.000Z', action: 'CREATION', cible: 'x', details: '' }],
    });
    const base = await ouvrirBase();
    expect(base.version).toBe(4);
    // module1 lists by date_seance, newest first: its key is the date as AAAA-MM-JJ, then modifie_le.
    expect(valeurDe(await lireFiches('cotisations_tontine'))).toEqual([
      { id: 'ancien', numero_recu: 'R2', date_seance: '28/11/2026', cle_liste: [0, '2026-11-28', ''] },
      { id: 'essai', numero_recu: 'R3', est_formation: true, cle_formation: 1, cle_liste: [1, '', ''] },
      { id: 'reel', numero_recu: 'R1', est_formation: false, date_seance: '05/12/2026', modifie_le: 'b', cle_liste: [0, '2026-12-05', 'b'] },
    ]);
    expect(await base.getAllKeysFromIndex('cotisations_tontine', 'cle_formation')).toEqual(['essai']);
    expect(await base.getAllKeysFromIndex('caisse_secours', 'cle_formation')).toEqual(['essai-2']);
    expect(await base.getAllKeysFromIndex('cotisations_tontine', 'cle_liste')).toEqual(['ancien', 'reel', 'essai']);
    expect(await base.getAllKeysFromIndex('cotisations_tontine', 'numero_recu')).toEqual(['reel', 'ancien', 'essai']);
    expect(await base.getAllKeysFromIndex('journal', 'horodatage')).toEqual(['j1']);
  });

  it('tells how far the upgrade has gone, up to every record of every module table', async () => {
    const recus = (n: number, prefixe: string) => Array.from({ length: n }, (_, i) => ({ id: `${prefixe}-${String(i).padStart(4, '0')}`, date_seance: '05/12/2026' }));
    // More than a page in one table, a partial page in another.
    await baseAncienne(2, ['cle_liste'], { cotisations_tontine: recus(1100, 'c'), membres_tontine: recus(7, 'm') });
    const vus: { faites: number; total: number }[] = [];
    await ouvrirBase((p) => vus.push(p));
    expect(vus[0]).toEqual({ faites: 0, total: 1107 });
    expect(vus.at(-1)).toEqual({ faites: 1107, total: 1107 });
    expect(vus.length).toBe(4);
    expect(vus.every((p, i) => i === 0 || p.faites > vus[i - 1]!.faites)).toBe(true);
    expect(await (await ouvrirBase()).countFromIndex('cotisations_tontine', 'cle_liste')).toBe(1100);
  }, 30_000);

  it('from version 2: adds the list index over records that already have their practice key', async () => {
    await baseAncienne(2, ['cle_liste'], { membres_tontine: [{ id: 'm', nom_complet: 'Élodie', est_formation: true, cle_formation: 1 }] });
    expect(await (await ouvrirBase()).getAllKeysFromIndex('membres_tontine', 'cle_liste')).toEqual(['m']);
    expect(valeurDe(await lireFiches('membres_tontine'))).toEqual([
      { id: 'm', nom_complet: 'Élodie', est_formation: true, cle_formation: 1, cle_liste: [1, 'elodie', ''] },
    ]);
  });

  it('from version 3: adds the empty totals table and rewrites no record', async () => {
    const fiche = { id: 'c', nom_membre: 'Awa', date_seance: '05/12/2026', cle_liste: [0, 'ancienne cle', ''] };
    await baseAncienne(3, [], { cotisations_tontine: [fiche] });
    const base = await ouvrirBase();
    expect([base.version, await base.count('cumuls_membres')]).toEqual([4, 0]);
    // A version 3 record keeps even a key the upgrade would have computed otherwise.
    expect(valeurDe(await lireFiches('cotisations_tontine'))).toEqual([fiche]);
  });
});
