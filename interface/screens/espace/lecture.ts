// Where the workspace reads its records: the local store, or the last snapshot on a collaborator's phone.
import { ordre, texteDe, type ModuleMetier } from '../../catalogue';
import { lireFiches, lirePremierEcran, type Fiche } from '../../store';
import { fichesFiltrees, fichesTriees, filtreListe, ordreDeChargement, TextesRecherche, type CritereListe } from './tri';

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
  surPage?: (page: readonly Fiche[]) => void,
): Promise<ChargementFiches> {
  if (tablesExternes && !formation) {
    const table = tablesExternes[module.table] ?? [];
    return { ok: true, fiches: ordreDeChargement(table.filter((f) => f.est_formation !== true)) };
  }
  const r = await lireFiches(module.table, surPage);
  if (!r.ok) return { ok: false, message: r.message };
  return { ok: true, fiches: ordreDeChargement(r.valeur.filter((f) => (f.est_formation === true) === formation)) };
}

/** The first rows of a list, read ahead of the whole table, and the criteria they were read for. */
export interface PremiereTranche {
  readonly critere: CritereListe;
  readonly lignes: readonly Fiche[];
  /** True when the rows are the whole list. */
  readonly complete: boolean;
}

/**
 * The first `nombre` rows of the list as the whole load will show them, read through the store's
 * list index. Only for the module's default order, on the owner's device; null whenever the index
 * cannot give them (another sort, a failed read): the whole load then shows the list.
 */
export async function chargerPremiereTranche(
  module: ModuleMetier,
  formation: boolean,
  critere: CritereListe,
  nombre: number,
): Promise<PremiereTranche | null> {
  const defaut = module.triDefaut;
  if ((critere.triColonne ?? '') !== (defaut.colonne ?? '') || (critere.triColonne && critere.triSens !== (defaut.sens ?? 'desc'))) return null;
  const textes = new TextesRecherche();
  const garder = filtreListe(module, critere, textes);
  const r = await lirePremierEcran({ module, formation, nombre, garder: garder ?? undefined });
  if (!r.ok || r.valeur === null) return null;
  // The whole load reads in id order before its stable sorts: the same start gives the same ties.
  const lues = [...r.valeur.fiches].sort((a, b) => ordre(texteDe(a.id), texteDe(b.id)));
  const lignes = fichesFiltrees(module, fichesTriees(module, ordreDeChargement(lues), critere), critere, textes);
  return { critere, lignes: r.valeur.complet ? lignes : lignes.slice(0, nombre), complete: r.valeur.complet };
}

export const referenceFiche = (module: ModuleMetier, fiche: Fiche): string => {
  const v = texteDe(fiche[module.colonnes[0]]);
  return v !== '' ? v : texteDe(fiche.id).slice(0, 8);
};
