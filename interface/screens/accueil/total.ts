// The home screen's "Total enregistrements": the sum of the per-module counts.
import type { ComptesParModule } from '../shell/contexte';

export function totalFiches(comptes: ComptesParModule): number {
  return Object.values(comptes).reduce((somme, n) => somme + (Number.isFinite(n) ? n : 0), 0);
}
