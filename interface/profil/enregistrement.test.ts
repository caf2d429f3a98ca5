import { beforeEach, describe, expect, it } from 'vitest';
import { CLE_STRUCTURE, fermerBase, lireJournal, lireParametre, NOM_BASE, verifierChaineJournal } from '../store';
import { stockerStructure } from './enregistrement';
import { fusionnerStructure, structureParDefaut } from './structure';

beforeEach(async () => {
  await fermerBase();
  await new Promise<void>((fin) => {
    const requete = indexedDB.deleteDatabase(NOM_BASE);
    requete.onsuccess = requete.onerror = requete.onblocked = () => fin();
  });
});

describe('storing the profile', () => {
  it('stores the row whole and journals MAJ_PARAMETRES with the organisation name, chain intact', async () => {
    const profil = { ...structureParDefaut(), nomOrganisme: 'Tontine | Marché Total', paysCode: 'SN' };
    expect(await stockerStructure(profil, 'mama.hortense')).toEqual({ ok: true, valeur: undefined });
    expect(await stockerStructure({ ...profil, nomOrganisme: '' }, 'mama.hortense')).toMatchObject({ ok: true });
    const lu = await lireParametre(CLE_STRUCTURE);
    expect(lu.ok && fusionnerStructure(lu.valeur)).toMatchObject({ nomOrganisme: '', paysCode: 'SN' });
    const journal = await lireJournal();
    expect(journal.ok && journal.valeur.map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['mama.hortense', 'MAJ_PARAMETRES', 'structure', 'Tontine | Marché Total'],
      ['mama.hortense', 'MAJ_PARAMETRES', 'structure', ''],
    ]);
    expect(await verifierChaineJournal()).toEqual({ ok: true, valeur: { intact: true, total: 2 } });
  });
});
