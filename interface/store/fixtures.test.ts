// Every file and database an earlier version wrote must still open with its data whole. The
// fixtures under /fixtures were written by those versions' own code (scripts/fixtures/fabriquer);
// each is named by its format or schema version and the commit that wrote it.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { beforeEach, describe, expect, it } from 'vitest';
import { TABLES_MODULES, trouverModule } from '../catalogue';
import { NOM_BASE, ouvrirBase, VERSION_BASE } from './base';
import { sansClesIndex } from './cleListe';
import { lireCumuls, reconstruireCumuls, TABLE_COTISATIONS } from './cumuls';
import { verifierChaineJournal } from './journal';
import { compterFichesParGenre, lireFiches, lirePremierEcran } from './lecture';
import { baseVierge, valeurDe } from './outils-test';
import { CLE_STRUCTURE, lireParametre } from './parametres';
import { importerPaquetSync, restaurerSauvegarde } from './sauvegarde';
import { lireTombstones } from './tombstones';

export const DOSSIER_FIXTURES = join(import.meta.dirname, '../../fixtures');
/** The passphrase the fixture backups were written with. */
export const PHRASE_FIXTURES = 'marché de Mokolo 2026';

export const fixtures = (genre: string): { nom: string; texte: string }[] =>
  readdirSync(join(DOSSIER_FIXTURES, genre))
    .sort()
    .map((nom) => ({ nom, texte: readFileSync(join(DOSSIER_FIXTURES, genre, nom), 'utf8') }));

interface TableVidee {
  cle: string;
  autoIncrement: boolean;
  index: { nom: string; chemin: string; unique: boolean; multiple: boolean }[];
  lignes: Record<string, unknown>[];
}
interface BaseVidee {
  version: number;
  nom: string;
  tables: Record<string, TableVidee>;
}

/** Rebuilds a dumped database as it was: its version, its tables and indexes, its rows. */
function recreerBase(videe: BaseVidee): Promise<void> {
  return new Promise((resoudre, rejeter) => {
    const demande = indexedDB.open(videe.nom, videe.version);
    demande.onupgradeneeded = () => {
      const base = demande.result;
      for (const [nom, t] of Object.entries(videe.tables)) {
        const magasin = base.createObjectStore(nom, { keyPath: t.cle, autoIncrement: t.autoIncrement });
        for (const i of t.index) magasin.createIndex(i.nom, i.chemin, { unique: i.unique, multiEntry: i.multiple });
        for (const ligne of t.lignes) magasin.put(ligne);
      }
    };
    demande.onsuccess = () => {
      demande.result.close();
      resoudre();
    };
    demande.onerror = () => rejeter(demande.error ?? new Error('ouverture refusée'));
  });
}

const parId = (fiches: readonly Record<string, unknown>[]) => Object.fromEntries(fiches.map((f) => [String(f.id), f]));

/**
 * The tontine every fixture holds (see scripts/fixtures/fabriquer.test.ts): two contributions,
 * the second edited once, a third deleted, one member, and a practice contribution where the
 * file kind carries practice records.
 */
async function verifierTontine(avecFormation: boolean): Promise<void> {
  const cotisations = parId(valeurDe(await lireFiches(TABLE_COTISATIONS)));
  expect(Object.keys(cotisations).sort()).toEqual(avecFormation ? ['c-1', 'c-2', 'f-1'] : ['c-1', 'c-2']);
  expect(cotisations['c-1']).toMatchObject({ nom_membre: 'Awa Mbemba', montant_verse: 10000, version_enregistrement: 1, observations: 'Visa trésorière « Awa » — 1er tour' });
  expect(cotisations['c-2']).toMatchObject({ nom_membre: 'Chantal Ngo Bassa', montant_verse: 8000, reste_a_payer: 2000, version_enregistrement: 2 });
  const membres = valeurDe(await lireFiches('membres_tontine'));
  expect(membres).toEqual([expect.objectContaining({ id: 'm-1', nom_complet: 'Awa Mbemba', role_membre: 'Trésorière' })]);
  // The practice record is counted apart through the index the upgrades added.
  const comptes = valeurDe(await compterFichesParGenre());
  expect(comptes[TABLE_COTISATIONS]).toEqual({ reelles: 2, formation: avecFormation ? 1 : 0 });
  // The list's first screen is read through the list-order index alone.
  const ecran = valeurDe(await lirePremierEcran({ module: trouverModule('module1')!, formation: false, nombre: 10 }));
  expect(ecran?.fiches.map((f) => f.id).sort()).toEqual(['c-1', 'c-2']);
}

beforeEach(baseVierge);

describe('databases of every schema version', () => {
  const bases = fixtures('base');
  it('holds one fixture per schema version, 1 to today', () => {
    const versions = bases.map(({ texte }) => (JSON.parse(texte) as BaseVidee).version).sort();
    expect(versions).toEqual(Array.from({ length: VERSION_BASE }, (_, i) => i + 1));
  });

  it.each(bases)('$nom upgrades with every record, the journal chain and the deletion intact', async ({ texte }) => {
    const videe = JSON.parse(texte) as BaseVidee;
    expect(videe.nom).toBe(NOM_BASE);
    await recreerBase(videe);

    const base = await ouvrirBase();
    expect(base.version).toBe(VERSION_BASE);
    for (const table of TABLES_MODULES) {
      const lues = valeurDe(await lireFiches(table)).map(sansClesIndex);
      expect(parId(lues)).toEqual(parId(videe.tables[table]!.lignes.map(sansClesIndex)));
    }
    await verifierTontine(true);
    expect(valeurDe(await lireParametre(CLE_STRUCTURE))).toEqual({ nom: 'Tontine des marchandes de Mokolo', ville: 'Yaoundé', devise: 'FCFA' });
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: videe.tables.journal!.lignes.length });
    expect(valeurDe(await lireTombstones()).map((t) => [t.table, t.id])).toEqual([[TABLE_COTISATIONS, 'c-3']]);
    // Totals kept by the version that wrote them, or computed now, agree with the contributions.
    const attendus = valeurDe(await reconstruireCumuls()).cumuls;
    const cumuls = valeurDe(await lireCumuls());
    expect(cumuls).toEqual(attendus);
  });
});

// Each opening runs the full 600 000-iteration derivation the files were written with.
const DERIVATION_COMPLETE = { timeout: 60_000 };

describe('backups of every format version', DERIVATION_COMPLETE, () => {
  it.each(fixtures('sauvegarde'))('$nom restores every record and the profile', async ({ texte }) => {
    const r = valeurDe(await restaurerSauvegarde(texte, PHRASE_FIXTURES, 'proprietaire'));
    expect(r.bilan.structure).toEqual({ nom: 'Tontine des marchandes de Mokolo', ville: 'Yaoundé', devise: 'FCFA' });
    await verifierTontine(true);
  });
});

describe('sealed automatic backups of every format version', DERIVATION_COMPLETE, () => {
  it.each(fixtures('scellee'))('$nom restores every record and the profile with the passphrase alone', async ({ texte }) => {
    const r = valeurDe(await restaurerSauvegarde(texte, PHRASE_FIXTURES, 'proprietaire'));
    expect(r.bilan.structure).toEqual({ nom: 'Tontine des marchandes de Mokolo', ville: 'Yaoundé', devise: 'FCFA' });
    await verifierTontine(true);
  });
});

describe('sync packages of every format version', () => {
  it.each(fixtures('paquet'))('$nom imports every record and the deletion', async ({ texte }) => {
    const r = valeurDe(await importerPaquetSync(texte, 'proprietaire'));
    expect(r).toMatchObject({ ajoutes: 3, remplaces: 0, conflits: [] });
    await verifierTontine(false);
    expect(valeurDe(await lireTombstones()).map((t) => t.id)).toEqual(['c-3']);
  });
});
