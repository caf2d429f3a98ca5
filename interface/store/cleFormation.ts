// Booleans are not index keys, so an index on est_formation stays empty. Practice records also carry
// cle_formation = 1, which the cle_formation index holds: counting them costs an index count instead
// of a whole-table read. A record without the key is a real one, whatever wrote it.

export const CLE_FORMATION = 'cle_formation';
const VALEUR_CLE_FORMATION = 1;

/** The record with cle_formation set exactly when est_formation is true; the same object when nothing changes. */
export function avecCleFormation<T extends Record<string, unknown>>(fiche: T): T {
  const attendue = fiche.est_formation === true;
  const presente = fiche[CLE_FORMATION] === VALEUR_CLE_FORMATION;
  if (attendue === presente && (attendue || !(CLE_FORMATION in fiche))) return fiche;
  const copie: Record<string, unknown> = { ...fiche };
  if (attendue) copie[CLE_FORMATION] = VALEUR_CLE_FORMATION;
  else delete copie[CLE_FORMATION];
  return copie as T;
}
