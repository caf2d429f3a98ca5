// Values arrive from forms, CSV files and peers: reading them must never throw.

/** A value as a number for formulas: missing, empty, non-numeric or non-finite counts as 0. */
export function nombreOuZero(valeur: unknown): number {
  if (typeof valeur === 'number') return Number.isFinite(valeur) ? valeur : 0;
  if (typeof valeur === 'string') {
    const n = Number(valeur.trim());
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

/** The ASCII digits of a text, in order: what a PIN or code field, a date mask and a phone number keep. */
export function chiffresDe(texte: string): string {
  return texte.replace(/[^0-9]/g, '');
}

/** A value read as text: missing is the empty text; objects that refuse conversion are empty too. */
export function texteDe(valeur: unknown): string {
  if (valeur === null || valeur === undefined) return '';
  if (typeof valeur === 'string') return valeur;
  try {
    return String(valeur);
  } catch {
    return '';
  }
}
