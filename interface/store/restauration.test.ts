import { beforeEach, describe, expect, it } from 'vitest';
import { TABLE_COMPTES, TABLE_FORMATION, TABLE_JOURNAL, TABLE_META } from './base';
import { genererExemples } from './exemples';
import { enregistrerFiche, supprimerFiches, type Fiche } from './fiches';
import { lireJournal } from './journal';
import { compterFichesParGenre } from './lecture';
import { baseVierge, ecrireBrut, lireDonnees, toutLire, valeurDe } from './outils-test';
import { lireParametre } from './parametres';
import { planRemplacement, restaurerTables } from './restauration';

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

describe('planRemplacement', () => {
  const r = (id: unknown, extra: Record<string, unknown> = {}) => ({ id, nom: `n-${String(id)}`, ...extra });
  const ids = (plan: ReturnType<typeof planRemplacement>) => ({ ...plan, aEcrire: plan.aEcrire.map((f) => [f.id, f.nom]) });

  it.each([
    { cas: 'identical records are not written again', stockees: [r('a'), r('b', { cle: [0, 'x', -1] })], fichier: [r('a'), r('b', { cle: [0, 'x', -1] })], plan: { vider: false, retirees: [], aEcrire: [] } },
    { cas: 'a changed, a missing and a new record', stockees: [r('a'), r('b'), r('c'), r('d')], fichier: [r('a'), r('b', { nom: 'autre' }), r('d'), r('e')], plan: { vider: false, retirees: ['c'], aEcrire: [['b', 'autre'], ['e', 'n-e']] } },
    { cas: 'the same properties in another order are rewritten', stockees: [{ nom: 'n-a', id: 'a' }, r('b')], fichier: [r('a'), r('b')], plan: { vider: false, retirees: [], aEcrire: [['a', 'n-a']] } },
    { cas: '-0 is not 0, a nested list differs by one element', stockees: [r('a', { v: 0 }), r('b', { l: [1, [2]] }), r('c')], fichier: [r('a', { v: -0 }), r('b', { l: [1, [3]] }), r('c')], plan: { vider: false, retirees: [], aEcrire: [['a', 'n-a'], ['b', 'n-b']] } },
    { cas: 'a stored date is not its text', stockees: [r('a', { d: new Date(0) }), r('b')], fichier: [r('a', { d: new Date(0).toISOString() }), r('b')], plan: { vider: false, retirees: [], aEcrire: [['a', 'n-a']] } },
    { cas: 'an id listed twice is written once, as last listed', stockees: [r('a'), r('b')], fichier: [r('a', { nom: 'premier' }), r('b'), r('a')], plan: { vider: false, retirees: [], aEcrire: [] } },
    { cas: 'a stored number id is not its text', stockees: [r(5)], fichier: [r('5')], plan: { vider: true, retirees: [], aEcrire: [['5', 'n-5']] } },
    { cas: 'nothing kept: the table is emptied', stockees: [r('a'), r('b')], fichier: [r('a', { nom: 'x' }), r('b', { nom: 'y' })], plan: { vider: true, retirees: [], aEcrire: [['a', 'x'], ['b', 'y']] } },
    { cas: 'nothing in common: the table is emptied', stockees: [r('a'), r('b')], fichier: [r('c')], plan: { vider: true, retirees: [], aEcrire: [['c', 'n-c']] } },
    { cas: 'an empty table', stockees: [], fichier: [r('a')], plan: { vider: true, retirees: [], aEcrire: [['a', 'n-a']] } },
  ])('$cas', ({ stockees, fichier, plan }) => {
    expect(ids(planRemplacement(stockees, fichier))).toEqual(plan);
  });

  it('restoring over the data the backup came from leaves exactly what the backup lists', async () => {
    const T = 'membres_tontine';
    const a = valeurDe(await enregistrerFiche(T, { nom_complet: 'Awa' }));
    const b = valeurDe(await enregistrerFiche(T, { nom_complet: 'Binta' }));
    await enregistrerFiche(T, { nom_complet: 'Coumba' });
    const sansCle = ({ cle_liste: _c, ...f }: Fiche) => f;
    const fichier = [sansCle(a), { ...sansCle(b), nom_complet: 'Binta Diallo' }, fiche('nouvelle', { est_formation: false })];

    valeurDe(await restaurerTables({ [T]: fichier }));

    const parId = (l: Record<string, unknown>[]) => [...l].sort((x, y) => String(x.id).localeCompare(String(y.id)));
    expect(parId(await lireDonnees(T))).toEqual(parId(fichier));
    expect((await toutLire<Fiche>(T)).every((f) => Array.isArray(f.cle_liste))).toBe(true);
  });
});
