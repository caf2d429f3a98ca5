// How a document cell is presented, shared by the A4 preview, the print page and the list's alignment
// toolbar: its alignment and padding, and whether it may wrap.
import { PADDING_CSS } from './preferences';
import type { AlignementCellule, AlignementH, AlignementV } from './preferences';

export interface StyleCellule {
  readonly textAlign: AlignementH;
  readonly verticalAlign: AlignementV;
  readonly padding: string;
}

/** The cell's own setting, else its column's alignment, else the default; the density's padding. */
export function styleCellule(
  a: Partial<AlignementCellule> | undefined,
  colonne: AlignementH | undefined,
  densite: string,
  defautH: AlignementH = 'left',
): StyleCellule {
  return {
    textAlign: a?.h ?? colonne ?? defautH,
    verticalAlign: a?.v ?? 'middle',
    padding: PADDING_CSS[(a?.pad ?? densite) as keyof typeof PADDING_CSS] ?? PADDING_CSS.normal,
  };
}

/** The same style as an inline CSS declaration list. */
export function styleCelluleCss(s: StyleCellule): string {
  return `text-align:${s.textAlign};vertical-align:${s.verticalAlign};padding:${s.padding}`;
}

// Digits grouped by any space, an optional decimal part, and an optional unit (the currency).
const MONTANT = /^-?\d{1,3}(?:[\s\u00a0\u202f]\d{3})*(?:[.,]\d+)?(?:[\s\u00a0\u202f]\S{1,8})?$/u;
const DATE = /^\d{2}\/\d{2}\/\d{4}$/;

/** Amounts and dates never break across lines: "50 000 FCFA" and "28/11/2026" stay on one. */
export function resteSurUneLigne(texte: unknown): boolean {
  if (typeof texte !== 'string') return false;
  const t = texte.trim();
  return MONTANT.test(t) || DATE.test(t);
}
