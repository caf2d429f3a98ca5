// A learner's follow-up of one module, as the training screen and the titles read it from the formation table.

/** What the training screen shows of one module for the learner. */
export interface SuiviModule {
  /** The best note, or null when none is known. */
  readonly note: number | null;
  readonly dateReussite?: string;
  readonly dateDelivrance?: string;
  readonly reference?: string;
}

const texte = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);
const nombre = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** A stored row read defensively: a note that is not a number counts as none. */
export function suiviDeLigne(ligne: Readonly<Record<string, unknown>> | undefined): SuiviModule {
  return {
    note: nombre(ligne?.note),
    dateReussite: texte(ligne?.date_reussite),
    dateDelivrance: texte(ligne?.date_delivrance),
    reference: texte(ligne?.reference),
  };
}

/** The learner's follow-up per module id, from the rows of the formation table; other learners' rows are ignored. */
export function suivisDeLignes(lignes: readonly unknown[], apprenant: string): Record<string, SuiviModule> {
  const suivis: Record<string, SuiviModule> = {};
  for (const brute of lignes) {
    if (typeof brute !== 'object' || brute === null) continue;
    const ligne = brute as Record<string, unknown>;
    if (ligne.apprenant_id !== apprenant || typeof ligne.module_id !== 'string') continue;
    suivis[ligne.module_id] = suiviDeLigne(ligne);
  }
  return suivis;
}
