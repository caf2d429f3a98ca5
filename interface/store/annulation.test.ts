// Undoing a deletion: the records come back as they were, the books agree, and a copy of the
// deletion that left the device cannot delete them again.
import { beforeEach, describe, expect, it } from 'vitest';
import { lireCumuls, reconstruireCumuls } from './cumuls';
import { enregistrerFiche, restaurerFiches, supprimerFichesGardees, type Fiche } from './fiches';
import { lireJournal, verifierChaineJournal } from './journal';
import { baseVierge, toutLire, valeurDe } from './outils-test';
import { construirePaquetSync, importerPaquetSync } from './sauvegarde/paquet';
import { lireTombstones, type Tombstone } from './tombstones';

const T = 'cotisations_tontine';
beforeEach(baseVierge);

const cot = (id: string, nom_membre: string, reste: number) => ({ id, nom_membre, montant_total: 50000, montant_verse: 50000 - reste, reste_a_payer: reste });
const retards = async () => Object.fromEntries([...(valeurDe(await lireCumuls()) ?? new Map()).values()].map((c) => [c.cle, c.retard]));
const actions = async () => valeurDe(await lireJournal()).map((e) => [e.action, e.cible, e.details]);

describe('restaurerFiches', () => {
  it('puts the records back exactly, takes their tombstones away, moves the totals back and journals both steps', async () => {
    await reconstruireCumuls();
    valeurDe(await enregistrerFiche(T, cot('a', 'Awa Mbemba', 10000)));
    valeurDe(await enregistrerFiche(T, { ...cot('a', 'Awa Mbemba', 15000) }));
    valeurDe(await enregistrerFiche(T, cot('b', 'Awa Mbemba', 5000)));
    valeurDe(await enregistrerFiche(T, cot('c', 'Pauline Nganga', 0)));
    const avant = await toutLire<Fiche>(T);
    const retardsAvant = await retards();

    const suppression = valeurDe(await supprimerFichesGardees(T, ['a', 'b', 'inconnue'], 'tresoriere'));
    expect([suppression.nombre, suppression.supprimees.map((f) => f.id)]).toEqual([3, ['a', 'b']]);
    expect(await retards()).toEqual({ 'pauline nganga': 0 });
    expect((await tombstones()).map((t) => t.id)).toEqual(['a', 'b', 'inconnue']);

    expect(valeurDe(await restaurerFiches(T, suppression.supprimees, 'tresoriere'))).toEqual({ restaurees: 2, dejaPresentes: 0 });
    expect(await toutLire<Fiche>(T)).toEqual(avant);
    expect((await toutLire<Fiche>(T)).find((f) => f.id === 'a')?.version_enregistrement).toBe(2);
    expect(await retards()).toEqual(retardsAvant);
    // The marker of an id that never existed stays: that deletion was not undone.
    expect((await tombstones()).map((t) => t.id)).toEqual(['inconnue']);
    expect((await actions()).slice(-2)).toEqual([
      ['SUPPRESSION_GROUPEE', T, 'nb=3'],
      ['ANNULATION_SUPPRESSION', T, 'nb=2'],
    ]);
    expect(valeurDe(await verifierChaineJournal()).intact).toBe(true);
  });

  it('never overwrites a record written again since the deletion', async () => {
    valeurDe(await enregistrerFiche(T, cot('a', 'Awa Mbemba', 10000)));
    const { supprimees } = valeurDe(await supprimerFichesGardees(T, ['a']));
    // A collaborator's change of the deleted record, pulled meanwhile, comes back as a new record.
    const recreee = valeurDe(await enregistrerFiche(T, cot('a', 'Awa Mbemba', 0)));
    expect(valeurDe(await restaurerFiches(T, supprimees))).toEqual({ restaurees: 0, dejaPresentes: 1 });
    expect(await toutLire<Fiche>(T)).toEqual([recreee]);
    expect((await actions()).at(-1)?.[0]).toBe('CREATION');
  });

  it('a copy of the undone deletion received later in a package deletes nothing; a newer deletion still does', async () => {
    valeurDe(await enregistrerFiche(T, cot('a', 'Awa Mbemba', 10000)));
    valeurDe(await enregistrerFiche(T, cot('b', 'Pauline Nganga', 0)));
    const { supprimees } = valeurDe(await supprimerFichesGardees(T, ['a', 'b']));
    // The package exported during the seconds the deletion lasted.
    const echappees = await tombstones();
    valeurDe(await restaurerFiches(T, supprimees));

    const plusTard = new Date(Date.now() + 60_000).toISOString();
    const recues: Tombstone[] = [...echappees.filter((t) => t.id === 'a'), { table: T, id: 'b', deleted_at: plusTard, deleted_by: 'autre' }];
    const bilan = valeurDe(await importerPaquetSync(JSON.stringify(construirePaquetSync({}, recues, 'autre-poste', plusTard))));
    expect(bilan.supprimes).toBe(1);
    expect((await toutLire<Fiche>(T)).map((f) => f.id)).toEqual(['a']);
    // The stale copy does not come back into the list this device sends on.
    expect((await tombstones()).map((t) => t.id)).toEqual(['b']);
  });

  it('practice records come back without any tombstone or restoration marker', async () => {
    valeurDe(await enregistrerFiche(T, cot('p', 'Essai', 0), 'proprietaire', true));
    const { supprimees } = valeurDe(await supprimerFichesGardees(T, ['p']));
    expect(await tombstones()).toEqual([]);
    expect(valeurDe(await restaurerFiches(T, supprimees)).restaurees).toBe(1);
    expect((await toutLire<Fiche>(T))[0]).toMatchObject({ id: 'p', est_formation: true });
    expect(await toutLire<{ cle: string }>('meta')).not.toContainEqual(expect.objectContaining({ cle: 'restaurations_sync' }));
  });
});

async function tombstones(): Promise<Tombstone[]> {
  return valeurDe(await lireTombstones());
}
