// A confirmation must be seen where the user is looking: not hidden under a bar that stays on
// screen, nor left above or below the part of the page in view.
import { useLayoutEffect, useRef } from 'react';

/** Bars that stay on screen while the page scrolls: what lies under them is not seen. */
const BARRES_HAUTES = '.kovali-entete, .kovali-espace > .kovali-barre-contextuelle, .kovali-rubriques';
const BARRES_BASSES = '.kovali-barre-bas';
/** Room kept between a bar and the element brought under it. */
export const MARGE_EN_VUE = 12;

export interface Bande {
  readonly haut: number;
  readonly bas: number;
}

/**
 * How far to scroll (positive: down) so that `element` shows inside `zone`, both in window
 * coordinates, by the smallest move; 0 when it is already in view. An element taller than the zone
 * shows its top.
 */
export function defilementPourVoir(element: Bande, zone: Bande, marge = MARGE_EN_VUE): number {
  const haut = zone.haut + marge;
  const bas = zone.bas - marge;
  if (element.haut < haut) return element.haut - haut;
  if (element.bas > bas) return Math.min(element.bas - bas, element.haut - haut);
  return 0;
}

/** The part of the window no fixed or stuck bar covers. */
function zoneVisible(): Bande {
  let haut = 0;
  let bas = window.innerHeight;
  for (const barre of document.querySelectorAll<HTMLElement>(BARRES_HAUTES)) {
    const r = barre.getBoundingClientRect();
    const style = getComputedStyle(barre);
    // A sticky bar covers the page only once it is stuck at its place.
    const collee = style.position === 'fixed' || (style.position === 'sticky' && Math.abs(r.top - (parseFloat(style.top) || 0)) <= 1);
    if (r.height > 0 && collee) haut = Math.max(haut, r.bottom);
  }
  for (const barre of document.querySelectorAll<HTMLElement>(BARRES_BASSES)) {
    const r = barre.getBoundingClientRect();
    if (r.height > 0) bas = Math.min(bas, r.top);
  }
  return { haut, bas };
}

export function amenerEnVue(element: Element): void {
  const r = element.getBoundingClientRect();
  const decalage = defilementPourVoir({ haut: r.top, bas: r.bottom }, zoneVisible());
  if (decalage !== 0) window.scrollBy({ top: decalage, behavior: 'instant' });
}

/**
 * A ref for a message box: each time `cle` changes to a value other than null, the box is brought
 * into view once it is laid out.
 */
export function useEnVue<T extends HTMLElement>(cle: unknown) {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    if (cle !== null && cle !== undefined && ref.current) amenerEnVue(ref.current);
  }, [cle]);
  return ref;
}
