// Whether what a cycle stored is already what the team server serves. The server applies each change
// it accepts to its own tables before handing it over, so publishing after storing it here would
// only send it back, and make every phone download the whole snapshot a second time.
import { ACTIONS_JOURNAL, CLES_INDEX, type EntreeJournal } from '../store';
import type { MutationStockee } from './tirage';

/** When each copy accepted or stored the change: they differ between the two copies, harmlessly. */
const HORS_COMPARAISON: ReadonlySet<string> = new Set(['cree_le', 'modifie_le', ...CLES_INDEX]);
/** A record without these flags has them false, here and on the server. */
const DRAPEAUX: ReadonlySet<string> = new Set(['est_exemple', 'est_formation']);

function valeurComparee(fiche: Readonly<Record<string, unknown>>, cle: string): unknown {
  const v = fiche[cle];
  return v === undefined && DRAPEAUX.has(cle) ? false : v;
}

const memeValeur = (a: unknown, b: unknown): boolean =>
  a === b || (typeof a === 'object' && a !== null && typeof b === 'object' && b !== null && JSON.stringify(a) === JSON.stringify(b));

/** The change stands here as the server has it: same values, same version; a deletion is one on both sides. */
export function stockeeCommeServie(s: MutationStockee): boolean {
  const { mutation, stocke } = s;
  if (!stocke || stocke.type !== mutation.type) return false;
  if (stocke.type === 'delete') return stocke.id === mutation.cle;
  const servie = mutation.record;
  if (!servie) return false;
  const ici = stocke.fiche;
  for (const cle of new Set([...Object.keys(servie), ...Object.keys(ici)])) {
    if (!HORS_COMPARAISON.has(cle) && !memeValeur(valeurComparee(servie, cle), valeurComparee(ici, cle))) return false;
  }
  return true;
}

const genreEntree = (action: string): string =>
  action === ACTIONS_JOURNAL.CREATION || action === ACTIONS_JOURNAL.MODIFICATION ? 'upsert' : action;

/**
 * Every journal entry is one these stored changes wrote (author, kind, target), each at most once:
 * then nothing else changed the data meanwhile. A replayed change writes no entry, which is fine.
 */
export function entreesDeCesChangements(entrees: readonly EntreeJournal[], stockees: readonly MutationStockee[]): boolean {
  const attendues = new Map<string, number>();
  for (const { mutation: m } of stockees) {
    const cle = m.type === 'upsert' ? `${m.utilisateur}|upsert|${m.table}:${m.cle}` : `${m.utilisateur}|${ACTIONS_JOURNAL.SUPPRESSION_GROUPEE}|${m.table}`;
    attendues.set(cle, (attendues.get(cle) ?? 0) + 1);
  }
  return entrees.every((e) => {
    const cle = `${e.utilisateur}|${genreEntree(e.action)}|${e.cible}`;
    const reste = attendues.get(cle) ?? 0;
    attendues.set(cle, reste - 1);
    return reste > 0;
  });
}
