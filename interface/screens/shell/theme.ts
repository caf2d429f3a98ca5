// Light or dark theme, remembered per device and per account.
export type Theme = 'clair' | 'sombre';

export const CLE_THEME = 'kovali-theme';

export function cleThemeCompte(idCompte: string): string {
  return `${CLE_THEME}-${idCompte}`;
}

function lire(stockage: Storage | undefined, cle: string): string | null {
  try {
    return stockage?.getItem(cle) ?? null;
  } catch {
    return null;
  }
}

/** The account's own choice first, then the device's last choice, else light. */
export function lireTheme(stockage: Storage | undefined, idCompte: string | null): Theme {
  const duCompte = idCompte ? lire(stockage, cleThemeCompte(idCompte)) : null;
  if (duCompte === 'sombre' || duCompte === 'clair') return duCompte;
  return lire(stockage, CLE_THEME) === 'sombre' ? 'sombre' : 'clair';
}

export function memoriserTheme(stockage: Storage | undefined, idCompte: string | null, theme: Theme): void {
  try {
    stockage?.setItem(CLE_THEME, theme);
    if (idCompte) stockage?.setItem(cleThemeCompte(idCompte), theme);
  } catch {
    // A full or blocked storage only loses the preference.
  }
}

export function appliquerTheme(racine: HTMLElement, theme: Theme): void {
  racine.setAttribute('data-theme', theme);
}
