// The selection holds ids, not rows: it survives search and filter changes.
import type { Fiche } from '../../store';

/** The header box is checked when as many records are selected as listed, and the list is not empty. */
export function toutEstSelectionne(selection: ReadonlySet<string>, listees: readonly Fiche[]): boolean {
  return listees.length > 0 && selection.size === listees.length;
}

export function basculerToutSelectionner(selection: ReadonlySet<string>, listees: readonly Fiche[]): Set<string> {
  return toutEstSelectionne(selection, listees) ? new Set() : new Set(listees.map((f) => f.id));
}

export function basculerSelection(selection: ReadonlySet<string>, id: string): Set<string> {
  const suivante = new Set(selection);
  if (suivante.has(id)) suivante.delete(id);
  else suivante.add(id);
  return suivante;
}
