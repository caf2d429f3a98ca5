// Where the workspace reads its records: the local store, or the last snapshot on a collaborator's phone.
import { texteDe, type ModuleMetier } from '../../catalogue';
import { lireFiches, type Fiche } from '../../store';
import { ordreDeChargement } from './tri';

export type TablesExternes = Readonly<Record<string, readonly Fiche[] | undefined>>;

export type ChargementFiches = { ok: true; fiches: Fiche[] } | { ok: false; message: string };

/**
 * The module's records for the current mode, newest change first. The snapshot is used only outside
 * training mode: training records never leave the device that made them.
 */
export async function chargerFiches(
  module: ModuleMetier,
  formation: boolean,
  tablesExternes?: TablesExternes,
): Promise<ChargementFiches> {
  if (tablesExternes && !formation) {
    const table = tablesExternes[module.table] ?? [];
    return { ok: true, fiches: ordreDeChargement(table.filter((f) => f.est_formation !== true)) };
  }
  const r = await lireFiches(module.table);
  if (!r.ok) return { ok: false, message: r.message };
  return { ok: true, fiches: ordreDeChargement(r.valeur.filter((f) => (f.est_formation === true) === formation)) };
}

export const referenceFiche = (module: ModuleMetier, fiche: Fiche): string => {
  const v = texteDe(fiche[module.colonnes[0]]);
  return v !== '' ? v : texteDe(fiche.id).slice(0, 8);
};
