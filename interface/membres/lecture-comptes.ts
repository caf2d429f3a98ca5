// The accounts' sources read from the store: each member's running totals first (a few hundred
// rows, so the list shows at once), then the contributions themselves, which give the lines behind
// a member's totals and check those totals.
import { trouverModule, type ValeursFiche } from '../catalogue';
import { lireCumuls, lireFiches, reconstruireCumuls, TABLE_COTISATIONS } from '../store';
import type { ResultatStore } from '../store/resultat';
import type { SourcesComptes } from './comptes';
import { cumulerCotisations, memesCumuls } from './cumuls';

const AUTRES_MODULES = ['module3', 'module4', 'module5'] as const;

/** What the list needs: the totals (computed here when stale, the contributions then read with them) and modules 3, 4 and 5. */
export async function lireSourcesComptes(): Promise<ResultatStore<SourcesComptes>> {
  const [cumuls, ...autres] = await Promise.all([lireCumuls(), ...AUTRES_MODULES.map((id) => lireFiches(trouverModule(id)!.table))]);
  if (!cumuls.ok) return cumuls;
  const modules: ValeursFiche[][] = [];
  for (const lu of autres) {
    if (!lu.ok) return lu;
    modules.push(lu.valeur);
  }
  const [module3, module4, module5] = modules as [ValeursFiche[], ValeursFiche[], ValeursFiche[]];
  if (cumuls.valeur !== null) return { ok: true, valeur: { cotisations: cumuls.valeur, lignesCotisations: null, module3, module4, module5 } };
  const refaits = await reconstruireCumuls();
  if (!refaits.ok) return refaits;
  return { ok: true, valeur: { cotisations: refaits.valeur.cumuls, lignesCotisations: refaits.valeur.fiches, module3, module4, module5 } };
}

/**
 * The sources with the contributions themselves. Totals that do not match them (a change since they
 * were read, or a writer that left them wrong) are computed again and stored, in one transaction.
 */
export async function completerSourcesComptes(sources: SourcesComptes): Promise<ResultatStore<SourcesComptes>> {
  if (sources.lignesCotisations) return { ok: true, valeur: sources };
  const lues = await lireFiches(TABLE_COTISATIONS);
  if (!lues.ok) return lues;
  if (memesCumuls(cumulerCotisations(lues.valeur), sources.cotisations)) return { ok: true, valeur: { ...sources, lignesCotisations: lues.valeur } };
  const refaits = await reconstruireCumuls();
  if (!refaits.ok) return refaits;
  return { ok: true, valeur: { ...sources, cotisations: refaits.valeur.cumuls, lignesCotisations: refaits.valeur.fiches } };
}
