// The workspace's keyboard: Ctrl+N opens a new record, "/" goes to the search, Échap closes the
// record or the form. A dialog or a drawer open keeps its own keys.
export type ActionClavier = 'nouvelle-fiche' | 'rechercher' | 'fermer';

export interface ToucheClavier {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

export interface EtatClavier {
  readonly vue: 'liste' | 'formulaire' | 'fiche';
  /** A dialog, a sheet, a preview or a drawer is open over the workspace. */
  readonly recouvert: boolean;
  /** The key was typed into a field: "/" is then a character. */
  readonly dansUnChamp: boolean;
  readonly peutEcrire: boolean;
}

export function actionClavier(t: ToucheClavier, e: EtatClavier): ActionClavier | null {
  if (e.recouvert) return null;
  const commande = t.ctrlKey || t.metaKey;
  if (commande && !t.altKey && !t.shiftKey && t.key.toLowerCase() === 'n') return e.vue === 'liste' && e.peutEcrire ? 'nouvelle-fiche' : null;
  if (commande || t.altKey) return null;
  if (t.key === '/' && !e.dansUnChamp && e.vue === 'liste') return 'rechercher';
  if (t.key === 'Escape' && e.vue !== 'liste') return 'fermer';
  return null;
}

/** Whether a key typed into this element is text for it. */
export function estChampSaisie(cible: EventTarget | null): boolean {
  if (!(cible instanceof HTMLElement)) return false;
  if (cible.isContentEditable) return true;
  if (cible instanceof HTMLTextAreaElement || cible instanceof HTMLSelectElement) return true;
  if (!(cible instanceof HTMLInputElement)) return false;
  return !['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'range', 'color'].includes(cible.type);
}

/** Dialogs, sheets, the preview and the drawers, whatever opened them. */
export const SELECTEUR_RECOUVREMENT = '[aria-modal="true"], [role="dialog"], [role="alertdialog"], .kovali-tiroir';
