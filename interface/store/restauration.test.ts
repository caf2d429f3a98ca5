import { beforeEach, describe, expect, it } from 'vitest';
import { TABLE_COMPTES, TABLE_FORMATION, TABLE_JOURNAL, TABLE_META } from './base';
import { genererExemples } from './exemples';
import { supprimerFiches, type Fiche } from './fiches';
import { lireJournal } from './journal';
import { compterFichesParGenre } from './lecture';
import { baseVierge, ecrireBrut, lireDonnees, toutLire, valeurDe } from './outils-test';
import { lireParametre } from './parametres';
import { restaurerTables } from './restauration';

beforeEach(baseVierge);

const fiche = (id: string, extra: Record<string, unknown> = {}) => ({
  id, op_uuid: `op-${id}`, version_enregistrement: 4, cree_le: '2026-01-02T03:04:05.006Z', modifie_le: '2026-01-02T03:04:05.006Z',
  est_exemple: false, est_formation: true, ...extra,
});
const ids = async (table: string) => (await toutLire<Fiche>(table)).map((f) => f.id).sort();

describe('restaurerTables', () => {
  it('replaces the two tables the backup holds, leaves the others and the bookkeeping tables alone', async () => {
    await genererExemples();
    await ecrireBrut(TABLE_COMPTES, { id: 'c1', identifiant: 'proprietaire' });
    await ecrireBrut(TABLE_FORMATION, { id: 'f1' });
    await supprimerFiches('levees_rotatives', ['ex-module3-1']);
    const avant = { comptes: await toutLire(TABLE_COMPTES), formation: await toutLire(TABLE_FORMATION), meta: await toutLire(TABLE_META) };
    const structure = { nomOrganisme: 'Tontine des Halles', devise: 'FCFA' };

    const bilan = valeurDe(
      await restaurerTables(
        {
          cotisations_tontine: [fiche('a'), fiche('b', { nom_membre: 'Awa' }), fiche('c', { est_formation: false, cle_formation: 1 })],
          caisse_secours: [],
          structure,
          comptes: [{ id: 'pirate' }],
        },
        'awa',
      ),
    );

    expect(bilan).toEqual({ tablesRestaurees: 2, lignesRestaurees: 3, structure });
    // Written as listed, but with the index key of the training flag made to agree with the flag.
    expect(await lireDonnees<Fiche>('cotisations_tontine')).toEqual([
      fiche('a', { cle_formation: 1 }),
      fiche('b', { nom_membre: 'Awa', cle_formation: 1 }),
      fiche('c', { est_formation: false }),
    ]);
    expect(valeurDe(await compterFichesParGenre()).cotisations_tontine).toEqual({ reelles: 1, formation: 2 });
    expect(await ids('caisse_secours')).toEqual([]);
    expect(await ids('groupes_tontine')).toEqual(['ex-module2-1', 'ex-module2-2', 'ex-module2-3']);
    expect(await ids('levees_rotatives')).toEqual(['ex-module3-2', 'ex-module3-3']);
    expect(valeurDe(await lireParametre('structure'))).toEqual(structure);
    expect({ comptes: await toutLire(TABLE_COMPTES), formation: await toutLire(TABLE_FORMATION), meta: await toutLire(TABLE_META) }).toEqual(avant);
    const derniere = valeurDe(await lireJournal()).at(-1)!;
    expect([derniere.action, derniere.cible, derniere.details, derniere.utilisateur]).toEqual([
      'RESTAURATION_SAUVEGARDE', 'base_locale', 'tables=2;lignes=3', 'awa',
    ]);
  });

  it('a backup without tables or profile changes nothing but is journalled', async () => {
    await ecrireBrut('parametres', { cle: 'structure', valeur: { nomOrganisme: 'Avant' } });
    expect(valeurDe(await restaurerTables({ membres_tontine: 'pas une liste', structure: ['pas un objet'] }))).toEqual({
      tablesRestaurees: 0, lignesRestaurees: 0, structure: null,
    });
    expect(valeurDe(await lireParametre('structure'))).toEqual({ nomOrganisme: 'Avant' });
    expect(valeurDe(await lireJournal()).map((e) => e.details)).toEqual(['tables=0;lignes=0']);
  });

  it('a backup that is not an object is refused', async () => {
    expect(await restaurerTables(null as never)).toEqual({ ok: false, message: "Le contenu de la sauvegarde n'est pas un objet : rien n'a été restauré." });
  });

  it.each([
    { cas: 'a record without id', lignes: [fiche('a'), { nom_membre: 'sans id' }], message: "La sauvegarde contient dans la table « membres_tontine » une fiche sans identifiant valide (ligne 2) : rien n'a été restauré." },
    { cas: 'a value that cannot be stored', lignes: [fiche('a'), fiche('b', { piege: () => 0 })], message: 'Restauration impossible : une valeur ne peut pas être enregistrée telle quelle.' },
  ])('$cas fails the whole restore and every table keeps its content', async ({ lignes, message }) => {
    await genererExemples();
    const avant = { cotisations: await ids('cotisations_tontine'), membres: await ids('membres_tontine'), journal: await toutLire(TABLE_JOURNAL) };
    const r = await restaurerTables({ cotisations_tontine: [fiche('x')], membres_tontine: lignes, structure: { nomOrganisme: 'Après' } });
    expect(r).toEqual({ ok: false, message });
    expect({ cotisations: await ids('cotisations_tontine'), membres: await ids('membres_tontine'), journal: await toutLire(TABLE_JOURNAL) }).toEqual(avant);
    expect(valeurDe(await lireParametre('structure'))).toBeUndefined();
  });
});
