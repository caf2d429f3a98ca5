// Replacing module tables and the organisation profile from a decoded backup.
import { CATALOGUE } from '../catalogue';
import { dansTransaction, envoyerDernieresRequetes, TABLE_CUMULS, TABLE_JOURNAL, TABLE_PARAMETRES, type LigneCleValeur } from './base';
import { invaliderCumuls } from './cumuls';
import { verifierFichesRecues } from './fiches-recues';
import { ACTIONS_JOURNAL, construireEntree, insererEntree, lireDerniereEntree } from './journal';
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

/** What a restore writes in one table: the stored records it keeps are not written again. */
export interface PlanTable {
  /** Empty the table first (then every record of the file is written). */
  vider: boolean;
  /** Keys of stored records the file does not hold. */
  retirees: IDBValidKey[];
  /** Records of the file to write, each id once (the last one listed wins, as successive writes would). */
  aEcrire: Record<string, unknown>[];
}

const estObjetSimple = (v: object): boolean => {
  const proto: unknown = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
};

/**
 * Whether a stored value is exactly the one the file gives: same properties in the same order, same
 * values (-0 and 0 apart). Anything but plain objects, lists and primitives counts as different.
 */
export function memeValeurStockee(stockee: unknown, fichier: unknown): boolean {
  if (Object.is(stockee, fichier)) return true;
  if (typeof stockee !== 'object' || typeof fichier !== 'object' || stockee === null || fichier === null) return false;
  if (Array.isArray(stockee) || Array.isArray(fichier)) {
    if (!Array.isArray(stockee) || !Array.isArray(fichier) || stockee.length !== fichier.length) return false;
    for (let i = 0; i < stockee.length; i++) {
      if (i in stockee !== i in fichier || !memeValeurStockee(stockee[i], fichier[i])) return false;
    }
    return true;
  }
  if (!estObjetSimple(stockee) || !estObjetSimple(fichier)) return false;
  const a = stockee as Record<string, unknown>;
  const b = fichier as Record<string, unknown>;
  const cles = Object.keys(a);
  const clesFichier = Object.keys(b);
  if (cles.length !== clesFichier.length) return false;
  for (let i = 0; i < cles.length; i++) {
    const cle = cles[i]!;
    if (cle !== clesFichier[i] || !memeValeurStockee(a[cle], b[cle])) return false;
  }
  return true;
}

/**
 * The fewest requests that leave the table exactly as emptying it and writing the file's records
 * would: either that, or removing what the file lacks and writing only what differs. The engine's
 * cost is per request, and a backup is often restored over the data it came from.
 */
export function planRemplacement(stockees: readonly Record<string, unknown>[], fichier: readonly Record<string, unknown>[]): PlanTable {
  const dernieres = new Map<unknown, Record<string, unknown>>();
  for (const f of fichier) dernieres.set(f.id, f);
  const retirees: IDBValidKey[] = [];
  const inchangees = new Set<unknown>();
  for (const s of stockees) {
    const dansFichier = dernieres.get(s.id);
    if (dansFichier === undefined) retirees.push(s.id as IDBValidKey);
    else if (memeValeurStockee(s, dansFichier)) inchangees.add(s.id);
  }
  const toutes = [...dernieres.values()];
  const differentes = toutes.filter((f) => !inchangees.has(f.id));
  // Emptying costs next to nothing, and writing over a stored record a little more than into an empty table.
  if (retirees.length + differentes.length < toutes.length) return { vider: false, retirees, aEcrire: differentes };
  return { vider: true, retirees: [], aEcrire: toutes };
}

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
      // As listed, except the index keys: backups from before them lack them.
      return [{ table: m.table, fiches: verifiees.fiches.map((f) => avecClesIndex(m.table, f)) }];
    });
    const structure = estObjet(sauvegarde.structure) ? sauvegarde.structure : null;
    const tables = [...aRemplacer.map((t) => t.table), TABLE_PARAMETRES, TABLE_JOURNAL, TABLE_CUMULS];
    const lignes = aRemplacer.reduce((n, t) => n + t.fiches.length, 0);

    return dansTransaction(tables, async (tx) => {
      // Everything is read first, in one round trip; then every write is issued at once, with the
      // commit, so the engine never waits for the page between two tables.
      const [stockees, derniere] = await Promise.all([
        Promise.all(aRemplacer.map(({ table }) => tx.objectStore(table).getAll() as Promise<Record<string, unknown>[]>)),
        lireDerniereEntree(tx),
      ]);
      // The restored contributions' totals are computed when next read.
      const ecritures: (() => Promise<unknown>)[] = [() => invaliderCumuls(tx)];
      aRemplacer.forEach(({ table, fiches }, i) => {
        const magasin = tx.objectStore(table);
        const plan = planRemplacement(stockees[i]!, fiches);
        if (plan.vider) ecritures.push(() => magasin.clear());
        for (const cle of plan.retirees) ecritures.push(() => magasin.delete(cle));
        for (const f of plan.aEcrire) ecritures.push(() => magasin.put(f));
      });
      if (structure) ecritures.push(() => tx.objectStore(TABLE_PARAMETRES).put({ cle: CLE_STRUCTURE, valeur: structure } satisfies LigneCleValeur));
      const entree = construireEntree(derniere, utilisateur, ACTIONS_JOURNAL.RESTAURATION_SAUVEGARDE, 'base_locale', `tables=${aRemplacer.length};lignes=${lignes}`);
      ecritures.push(() => insererEntree(tx, entree));
      await envoyerDernieresRequetes(tx, ecritures, (ecrire) => ecrire());
      return { tablesRestaurees: aRemplacer.length, lignesRestaurees: lignes, structure };
    });
  });
}
