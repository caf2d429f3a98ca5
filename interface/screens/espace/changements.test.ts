import { describe, expect, it } from 'vitest';
import { trouverModule } from '../../catalogue';
import type { Fiche } from '../../store';
import type { ChangementStocke } from '../../team/tirage';
import { appliquerChangements } from './changements';
import { fichesListees, FILTRE_TOUS, ordreDeChargement } from './tri';

const T = 'cotisations_tontine';
const fiche = (id: string, modifie: string, valeurs: Record<string, unknown> = {}): Fiche =>
  ({
    id,
    op_uuid: `op-${id}`,
    version_enregistrement: 2,
    cree_le: '2026-11-01T08:00:00.000Z',
    modifie_le: `2026-11-${modifie}T08:00:00.000Z`,
    est_exemple: false,
    est_formation: false,
    nom_membre: `Membre ${id}`,
    ...valeurs,
  }) as Fiche;
const upsert = (f: Fiche, table = T): ChangementStocke => ({ type: 'upsert', table, fiche: f });
const supprimer = (id: string): ChangementStocke => ({ type: 'delete', table: T, id });

// In load order: latest change first, ties by id.
const liste = [fiche('a', '20'), fiche('c', '15'), fiche('d', '15'), fiche('b', '10')];
const ids = (fiches: readonly Fiche[] | null) => fiches?.map((f) => `${f.id}${f.version_enregistrement}`) ?? null;

describe('taking stored changes into an open list in place', () => {
  it.each<[string, ChangementStocke[], string[] | null]>([
    ['a new record goes where a full load puts it (latest first)', [upsert(fiche('n', '25', { version_enregistrement: 1 }))], ['n1', 'a2', 'c2', 'd2', 'b2']],
    ['a new record tying on the date goes by id', [upsert(fiche('cc', '15', { version_enregistrement: 1 }))], ['a2', 'c2', 'cc1', 'd2', 'b2']],
    ['a newer version replaces and moves', [upsert(fiche('b', '26', { version_enregistrement: 3 }))], ['b3', 'a2', 'c2', 'd2']],
    ['an older version is ignored', [upsert(fiche('a', '28', { version_enregistrement: 1 }))], null],
    ['a deletion removes the record', [supprimer('c')], ['a2', 'd2', 'b2']],
    ['a deletion of a record not listed changes nothing', [supprimer('z')], null],
    ['another table changes nothing', [upsert(fiche('n', '25'), 'membres_tontine')], null],
    ['a training record stays out of the real list', [upsert(fiche('n', '25', { est_formation: true }))], null],
    [
      'changes apply in order: created, changed, deleted, created again',
      [upsert(fiche('n', '21', { version_enregistrement: 1 })), upsert(fiche('n', '22')), supprimer('n'), upsert(fiche('m', '05', { version_enregistrement: 1 }))],
      ['a2', 'c2', 'd2', 'b2', 'm1'],
    ],
  ])('%s', (_cas, changements, attendu) => {
    const avant = structuredClone(liste);
    expect(ids(appliquerChangements(liste, T, false, changements))).toEqual(attendu);
    expect(liste).toEqual(avant);
  });

  it('gives the order a full reload gives', () => {
    const nouvelles = [fiche('e', '15', { version_enregistrement: 1 }), fiche('0', '30', { version_enregistrement: 1 }), fiche('b', '15', { version_enregistrement: 3 })];
    const enPlace = appliquerChangements(liste, T, false, nouvelles.map((f) => upsert(f)));
    const stockees = [...liste.filter((f) => f.id !== 'b'), ...nouvelles].sort((x, y) => (x.id < y.id ? -1 : 1));
    expect(ids(enPlace)).toEqual(ids(ordreDeChargement(stockees)));
  });

  it('a record outside the search is held but not listed until the search lets it through; the sort still applies', () => {
    const module = trouverModule('module1')!;
    const fiches = appliquerChangements(liste, T, false, [upsert(fiche('n', '25', { nom_membre: 'Zita', version_enregistrement: 1 }))])!;
    const critere = { filtre: FILTRE_TOUS, triColonne: 'nom_membre', triSens: 'desc' as const };
    expect(fichesListees(module, fiches, { ...critere, recherche: 'membre' }).map((f) => f.id)).toEqual(['d', 'c', 'b', 'a']);
    expect(fichesListees(module, fiches, { ...critere, recherche: '' }).map((f) => f.id)).toEqual(['n', 'd', 'c', 'b', 'a']);
  });
});
