import { beforeEach, describe, expect, it } from 'vitest';
import { NOM_BASE, ouvrirBase, VERSION_BASE } from './base';
import { journaliser, lireJournal } from './journal';
import { lireFiches } from './lecture';
import { baseVierge, valeurDe } from './outils-test';
import { ecrireParametre, lireParametre } from './parametres';
import { definirUtilisateurCourant, utilisateurCourant } from './utilisateur';
import { enregistrerFiche } from './fiches';

beforeEach(baseVierge);

describe('BaseLocale', () => {
  it('is named from the application identifier, at schema version 1', async () => {
    expect(NOM_BASE).toBe('kovali_com_kovali_moziba_pro');
    const base = await ouvrirBase();
    expect([base.name, base.version, VERSION_BASE]).toEqual([NOM_BASE, 1, 1]);
    expect(await ouvrirBase()).toBe(base);
  });

  it.each([
    ['comptes', 'id', ['actif', 'identifiant', 'role']],
    ['parametres', 'cle', []],
    ['journal', 'id', ['action', 'cible', 'horodatage']],
    ['meta', 'cle', []],
    ['formation', 'id', ['apprenant_id', 'etat', 'module_id']],
    ['cotisations_tontine', 'id', ['cree_le', 'date_seance', 'est_exemple', 'est_formation', 'nom_groupe', 'nom_membre', 'numero_recu']],
    ['groupes_tontine', 'id', ['code_groupe', 'cree_le', 'est_exemple', 'est_formation', 'intitule_groupe', 'periodicite', 'quantite']],
    ['levees_rotatives', 'id', ['beneficiaire', 'code_tour', 'cree_le', 'date_levee', 'est_exemple', 'est_formation', 'nom_groupe']],
    ['membres_tontine', 'id', ['code_membre', 'cree_le', 'est_exemple', 'est_formation', 'nom_complet', 'role_membre', 'telephone']],
    ['caisse_secours', 'id', ['cree_le', 'date_operation', 'est_exemple', 'est_formation', 'libelle_operation', 'numero_piece', 'type_operation']],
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
});
