// Records that arrive from a file (backup or sync package) are checked before they are stored:
// a record the screens cannot address by a text id could never be edited or deleted afterwards.

export type ResultatFichesRecues =
  | { ok: true; fiches: Record<string, unknown>[] }
  | { ok: false; position: number };

const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The record's id as text: a non-empty text as it is, a number as its decimal text, else null. */
export function idRecu(id: unknown): string | null {
  if (typeof id === 'string') return id === '' ? null : id;
  if (typeof id === 'number' && Number.isFinite(id)) return String(id);
  return null;
}

/**
 * Every element must be an object with an id (text, or a number turned into text). The first one
 * that is not is reported by its position from 1, and nothing of the list is taken.
 */
export function verifierFichesRecues(liste: readonly unknown[]): ResultatFichesRecues {
  const fiches: Record<string, unknown>[] = new Array<Record<string, unknown>>(liste.length);
  for (let i = 0; i < liste.length; i++) {
    const fiche = liste[i];
    if (!estObjet(fiche)) return { ok: false, position: i + 1 };
    const id = idRecu(fiche.id);
    if (id === null) return { ok: false, position: i + 1 };
    fiches[i] = id === fiche.id ? fiche : { ...fiche, id };
  }
  return { ok: true, fiches };
}
