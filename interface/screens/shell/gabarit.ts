// Window-size rules of the frame.
export type Gabarit = 'telephone' | 'tablette' | 'bureau';

export const LARGEUR_MAX_TELEPHONE = 639;
export const LARGEUR_MIN_BUREAU = 1024;

export function gabaritDe(largeur: number): Gabarit {
  if (largeur <= LARGEUR_MAX_TELEPHONE) return 'telephone';
  return largeur < LARGEUR_MIN_BUREAU ? 'tablette' : 'bureau';
}

/** The phone layout of forms and lists: narrow windows, or a small landscape touch screen. */
export function estDispositionTelephone(largeur: number, hauteur: number, pointeurGrossier: boolean): boolean {
  return largeur <= LARGEUR_MAX_TELEPHONE || (pointeurGrossier && hauteur <= 500 && largeur <= 920);
}

export const CLASSE_DISPOSITION_TELEPHONE = 'kovali-apk-phone';
export const CLASSE_CLAVIER_OUVERT = 'kovali-kb-open';

/** Whether a focused element brings up the on-screen keyboard. */
export function elementOuvreClavier(element: Element | null): boolean {
  if (!element) return false;
  const nom = element.tagName;
  if (nom === 'TEXTAREA' || nom === 'SELECT') return true;
  if (nom !== 'INPUT') return false;
  const type = ((element as HTMLInputElement).type || 'text').toLowerCase();
  return !['checkbox', 'radio', 'range', 'file', 'button', 'submit', 'reset', 'color', 'image', 'hidden'].includes(type);
}

export function clavierOuvert(largeur: number, hauteurFenetre: number, hauteurVisible: number, focus: Element | null): boolean {
  if (largeur >= 640) return false;
  return hauteurVisible < hauteurFenetre * 0.78 || elementOuvreClavier(focus);
}

export interface ReglageTitre {
  readonly taillePx: number;
  readonly espacementEm: number;
}

/**
 * Shrinks a phone header title until it fits: font size first, then letter spacing, then size again.
 * `deborde` tells whether the title overflows with the given setting.
 */
export function ajusterTitre(deborde: (reglage: ReglageTitre) => boolean): ReglageTitre {
  let reglage: ReglageTitre = { taillePx: 16.5, espacementEm: 0 };
  const arrondi = (n: number) => Math.round(n * 1000) / 1000;
  for (let pas = 0; pas < 60 && deborde(reglage); pas++) {
    if (reglage.taillePx > 11.2) {
      reglage = { ...reglage, taillePx: arrondi(Math.max(11.2, reglage.taillePx - 0.4)) };
    } else if (reglage.espacementEm > -0.04) {
      reglage = { ...reglage, espacementEm: arrondi(Math.max(-0.04, reglage.espacementEm - 0.005)) };
    } else if (reglage.taillePx > 10) {
      reglage = { ...reglage, taillePx: arrondi(Math.max(10, reglage.taillePx - 0.3)) };
    } else {
      break;
    }
  }
  return reglage;
}
