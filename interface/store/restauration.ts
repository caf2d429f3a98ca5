// Replacing module tables and the organisation profile from a decoded backup.
import { CATALOGUE } from '../catalogue';
import { dansTransaction, envoyerRequetes, TABLE_JOURNAL, TABLE_PARAMETRES, type LigneCleValeur } from './base';
import { verifierFichesRecues } from './fiches-recues';
import { ACTIONS_JOURNAL, ajouterEntreeJournal } from './journal';
import { avecClesIndex } from './cleListe';
import { CLE_STRUCTURE } from './parametres';
import { ErreurStore, executer, type ResultatStore } from './resultat';
import { utilisateurCourant } from './utilisateur';

export interface BilanRestauration {
  tablesRestaurees: number;
  lignesRestaurees: number;
  /** The restored organisation profile, or null when the backup holds none. */
  structure: Record<string, unknown> | null;
}

export const messageFicheSansId = (table: string, position: number): string =>
  `La sauvegarde contient dans la table « ${table} » une fiche sans identifiant valide (ligne ${position}) : rien n'a été restauré.`;

export const MESSAGE_SAUVEGARDE_INVALIDE = "Le contenu de la sauvegarde n'est pas un objet : rien n'a été restauré.";

const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/**
 * Replaces each module table the backup holds as a list (an empty list empties the table), and
 * the profile when the backup holds one; accounts, journal, meta and training results stay.
 * The whole restore is one transaction with its journal entry: a failure leaves every table as it was.
 */
export function restaurerTables(
  sauvegarde: Readonly<Record<string, unknown>>,
  utilisateur: string = utilisateurCourant(),
): Promise<ResultatStore<BilanRestauration>> {
  return executer('Restauration impossible', () => {
    if (!estObjet(sauvegarde)) throw new ErreurStore(MESSAGE_SAUVEGARDE_INVALIDE);
    // Checked before anything is touched: a record without a text id could not be edited or deleted later.
    const aRemplacer = CATALOGUE.flatMap((m) => {
      const liste: unknown = sauvegarde[m.table];
      if (!Array.isArray(liste)) return [];
      const verifiees = verifierFichesRecues(liste);
      if (!verifiees.ok) throw new ErreurStore(messageFicheSansId(m.table, verifiees.position));
      return [{ table: m.table, fiches: verifiees.fiches }];
    });
    const structure = estObjet(sauvegarde.structure) ? sauvegarde.structure : null;
    const tables = [...aRemplacer.map((t) => t.table), TABLE_PARAMETRES, TABLE_JOURNAL];

    return dansTransaction(tables, async (tx) => {
      let lignes = 0;
      for (const { table, fiches } of aRemplacer) {
        const magasin = tx.objectStore(table);
        await magasin.clear();
        // As listed, except the index key of the training flag: backups from before it lack it.
        await envoyerRequetes(fiches, (f) => magasin.put(avecClesIndex(table, f as Record<string, unknown>)));
        lignes += fiches.length;
      }
      if (structure) await tx.objectStore(TABLE_PARAMETRES).put({ cle: CLE_STRUCTURE, valeur: structure } satisfies LigneCleValeur);
      await ajouterEntreeJournal(
        tx,
        utilisateur,
        ACTIONS_JOURNAL.RESTAURATION_SAUVEGARDE,
        'base_locale',
        `tables=${aRemplacer.length};lignes=${lignes}`,
      );
      return { tablesRestaurees: aRemplacer.length, lignesRestaurees: lignes, structure };
    });
  });
}
