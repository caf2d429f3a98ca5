// Records stored from elsewhere (changes pulled from the phones) taken into an open list in place:
// re-reading every record of the table for a few changed ones would hold the store and the page.
import type { Fiche } from '../../store';
import type { ChangementStocke } from '../../team/tirage';
import { avantAuChargement } from './tri';

/** Bumped at each storing from elsewhere; its changes when they are known in full, else null (reload). */
export interface RevisionDonnees {
  readonly numero: number;
  readonly changements: readonly ChangementStocke[] | null;
}

export const REVISION_INITIALE: RevisionDonnees = Object.freeze({ numero: 0, changements: null });

const version = (f: Readonly<Record<string, unknown>>): number =>
  typeof f.version_enregistrement === 'number' ? f.version_enregistrement : 0;

/**
 * The loaded records of `table` (in load order, for the mode `formation`) with the changes taken:
 * a record is replaced unless the list holds a newer version of it, a new one is put where a full
 * load would place it, a deleted one leaves. Null when nothing in the list changes. Search, filter
 * and sort apply afterwards, as on any load.
 */
export function appliquerChangements(
  fiches: readonly Fiche[],
  table: string,
  formation: boolean,
  changements: readonly ChangementStocke[],
): Fiche[] | null {
  let liste: Fiche[] | null = null;
  for (const c of changements) {
    if (c.table !== table) continue;
    const courante: readonly Fiche[] = liste ?? fiches;
    const id = c.type === 'delete' ? c.id : c.fiche.id;
    const i = courante.findIndex((f) => f.id === id);
    if (c.type === 'upsert' && i >= 0 && version(c.fiche) < version(courante[i]!)) continue;
    const gardee = c.type === 'upsert' && (c.fiche.est_formation === true) === formation;
    if (i < 0 && !gardee) continue;
    const suivante = [...courante];
    if (i >= 0) suivante.splice(i, 1);
    if (c.type === 'upsert' && gardee) {
      const place = suivante.findIndex((f) => avantAuChargement(c.fiche, f));
      suivante.splice(place < 0 ? suivante.length : place, 0, c.fiche);
    }
    liste = suivante;
  }
  return liste;
}
