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
  it('is named from the application identifier, at schema version 2', async () => {
    expect(NOM_BASE).toBe('kovali_com_kovali_moziba_pro');
    const base = await ouvrirBase();
    expect([base.name, base.version, VERSION_BASE]).toEqual([NOM_BASE, 2, 2]);
    expect(await ouvrirBase()).toBe(base);
  });

  it.each([
    ['comptes', 'id', ['actif', 'identifiant', 'role']],
    ['parametres', 'cle', []],
    ['journal', 'id', ['action', 'cible', 'horodatage']],
    ['meta', 'cle', []],
    ['formation', 'id', ['apprenant_id', 'etat', 'module_id']],
    ['cotisations_tontine', 'id', ['cle_formation', 'cree_le', 'date_seance', 'est_exemple', 'est_formation', 'nom_groupe', 'nom_membre', 'numero_recu']],
    ['groupes_tontine', 'id', ['cle_formation', 'code_groupe', 'cree_le', 'est_exemple', 'est_formation', 'intitule_groupe', 'periodicite', 'quantite']],
    ['levees_rotatives', 'id', ['beneficiaire', 'cle_formation', 'code_tour', 'cree_le', 'date_levee', 'est_exemple', 'est_formation', 'nom_groupe']],
    ['membres_tontine', 'id', ['cle_formation', 'code_membre', 'cree_le', 'est_exemple', 'est_formation', 'nom_complet', 'role_membre', 'telephone']],
    ['caisse_secours', 'id', ['cle_formation', 'cree_le', 'date_operation', 'est_exemple', 'est_formation', 'libelle_operation', 'numero_piece', 'type_operation']],
  ])('table %s: key %s, indexes %j', async (table, cle, index) => {
    const base = await ouvrirBase();
    const magasin = base.transaction(table).objectStore(table);
    expect(magasin.keyPath).toBe(cle);
    expect([...magasin.indexNames].sort()).toEqual(index);
    for (const nom of index) expect(magasin.index(nom).keyPath).toBe(nom);
  });

  it('has exactly the ten tables', async () => {
    expect([...(await ouvrirBase()).objectStoreNames].sort()).toEqual(
      ['caisse_secours', 'comptes', 'cotisations_tontine', 'formation', 'groupes_tontine', 'journal', 'levees_rotatives', 'membres_tontine', 'meta', 'parametres'],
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

describe('upgrade from schema version 1', () => {
  // A version-1 database as the first release made it: every table, no cle_formation index.
  async function baseVersion1(tables: Record<string, unknown[]>): Promise<void> {
    const { openDB } = await import('idb');
    const { definitionsTables } = await import('./base');
    const v1 = await openDB(NOM_BASE, 1, {
      upgrade(base) {
        for (const t of definitionsTables()) {
          const magasin = base.createObjectStore(t.nom, { keyPath: t.cle });
          for (const nom of t.index.filter((n) => n !== 'cle_formation')) magasin.createIndex(nom, nom);
        }
      },
    });
    for (const [table, lignes] of Object.entries(tables)) for (const l of lignes) await v1.put(table, l);
    v1.close();
  }

  it('adds the index, keys every practice record and leaves the rest, the other indexes and tables readable', async () => {
    await baseVersion1({
      cotisations_tontine: [
        { id: 'reel', numero_recu: 'R1', est_formation: false },
        { id: 'ancien', numero_recu: 'R2' },
        { id: 'essai', numero_recu: 'R3', est_formation: true },
      ],
      caisse_secours: [{ id: 'essai-2', est_formation: true }],
      journal: [{ id: 'j1', horodatage: '2026-01-01T00:00:00.000Z', action: 'CREATION', cible: 'x', details: '' }],
    });
    const base = await ouvrirBase();
    expect(base.version).toBe(2);
    expect(valeurDe(await lireFiches('cotisations_tontine'))).toEqual([
      { id: 'ancien', numero_recu: 'R2' },
      { id: 'essai', numero_recu: 'R3', est_formation: true, cle_formation: 1 },
      { id: 'reel', numero_recu: 'R1', est_formation: false },
    ]);
    expect(await base.getAllKeysFromIndex('cotisations_tontine', 'cle_formation')).toEqual(['essai']);
    expect(await base.getAllKeysFromIndex('caisse_secours', 'cle_formation')).toEqual(['essai-2']);
    expect(await base.getAllKeysFromIndex('cotisations_tontine', 'numero_recu')).toEqual(['reel', 'ancien', 'essai']);
    expect(await base.getAllKeysFromIndex('journal', 'horodatage')).toEqual(['j1']);
  });
});
