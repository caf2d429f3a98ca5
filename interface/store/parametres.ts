// Key–value rows: the organisation profile in parametres, bookkeeping values in meta.
import { dansTransaction, enLecture, TABLE_META, TABLE_PARAMETRES, type LigneCleValeur } from './base';
import { executer, type ResultatStore } from './resultat';

/** The parametres row that holds the organisation profile. */
export const CLE_STRUCTURE = 'structure';
/** The meta row that holds the collaborators' invitations. */
export const CLE_INVITATIONS_EQUIPE = 'invitations_equipe';

type TableCleValeur = typeof TABLE_PARAMETRES | typeof TABLE_META;

function lireLigne(table: TableCleValeur, cle: string): Promise<ResultatStore<unknown>> {
  return executer('Lecture des paramètres impossible', () =>
    enLecture([table], async (tx) => ((await tx.objectStore(table).get(cle)) as LigneCleValeur | undefined)?.valeur),
  );
}

function ecrireLigne(table: TableCleValeur, cle: string, valeur: unknown): Promise<ResultatStore<void>> {
  return executer('Enregistrement des paramètres impossible', () =>
    dansTransaction([table], async (tx) => {
      await tx.objectStore(table).put({ cle, valeur } satisfies LigneCleValeur);
    }),
  );
}

/** The value of a parametres row, or undefined when the row does not exist. */
export const lireParametre = (cle: string): Promise<ResultatStore<unknown>> => lireLigne(TABLE_PARAMETRES, cle);
/** Stores a parametres row whole, replacing the former value. */
export const ecrireParametre = (cle: string, valeur: unknown): Promise<ResultatStore<void>> =>
  ecrireLigne(TABLE_PARAMETRES, cle, valeur);

export const lireMeta = (cle: string): Promise<ResultatStore<unknown>> => lireLigne(TABLE_META, cle);
export const ecrireMeta = (cle: string, valeur: unknown): Promise<ResultatStore<void>> => ecrireLigne(TABLE_META, cle, valeur);
