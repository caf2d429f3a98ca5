// The back action: the first of these steps that applies is taken.
export type EtapeRetour =
  | 'fermer-calendrier'
  | 'annuler-navigation'
  | 'fermer-sauvegarde'
  | 'abandonner-conflits'
  | 'fermer-tiroirs'
  | 'espace-module'
  | 'revenir';

export interface EtatRetour {
  readonly calendrierOuvert: boolean;
  readonly dialogueProtectionOuvert: boolean;
  readonly dialogueSauvegardeOuvert: boolean;
  readonly conflitsEnAttente: boolean;
  readonly tiroirOuvert: boolean;
}

export function etapeRetour(etat: EtatRetour): EtapeRetour {
  if (etat.calendrierOuvert) return 'fermer-calendrier';
  if (etat.dialogueProtectionOuvert) return 'annuler-navigation';
  if (etat.dialogueSauvegardeOuvert) return 'fermer-sauvegarde';
  if (etat.conflitsEnAttente) return 'abandonner-conflits';
  if (etat.tiroirOuvert) return 'fermer-tiroirs';
  return 'espace-module';
}

export const EVENEMENT_RETOUR = 'kovali-back';
export const EVENEMENT_RETOUR_CALENDRIER = 'kovali-back-cal';
export const EVENEMENT_RETOUR_MODULE = 'kovali-back-module';
export const CLASSE_CALENDRIER = 'kovali-cal-popover';

/** What the header's and the contextual bar's back buttons do. */
export function demanderRetour(): void {
  window.dispatchEvent(new Event(EVENEMENT_RETOUR));
}
