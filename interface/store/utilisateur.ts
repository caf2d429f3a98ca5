// Who journal entries are written for when the caller names nobody: the signed-in account, once known.

export const UTILISATEUR_PAR_DEFAUT = 'proprietaire';

let utilisateurActuel: string | null = null;

/** Set by the sign-in; null when nobody is signed in. */
export function definirUtilisateurCourant(identifiant: string | null): void {
  utilisateurActuel = identifiant && identifiant.trim() !== '' ? identifiant : null;
}

/** The acting account's identifier, or "proprietaire" when none is known. */
export function utilisateurCourant(): string {
  return utilisateurActuel ?? UTILISATEUR_PAR_DEFAUT;
}
