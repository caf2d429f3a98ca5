// The indicator cards and the count line above the list.
import { formaterMontant, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';

export interface ValeurIndicateur {
  readonly libelle: string;
  readonly valeur: string;
}

const toutesExemples = (fiches: readonly Fiche[]): boolean => fiches.every((f) => f.est_exemple === true);

/** Examples count only while nothing else is listed. */
export function fichesDesIndicateurs(listees: readonly Fiche[]): readonly Fiche[] {
  if (!listees.some((f) => f.est_exemple === true)) return listees;
  const reelles = listees.filter((f) => f.est_exemple !== true);
  return reelles.length === 0 ? listees : reelles;
}

export function valeursIndicateurs(module: ModuleMetier, listees: readonly Fiche[], devise: string): ValeurIndicateur[] {
  const fiches = fichesDesIndicateurs(listees);
  return module.indicateurs.map((ind) => {
    const n = ind.formule(fiches);
    return { libelle: ind.libelle, valeur: ind.estMontant ? formaterMontant(n, devise) : String(n) };
  });
}

export const SUFFIXE_LECTURE_SEULE = ' · Lecture seule';

export function ligneCompte(listees: readonly Fiche[], lectureSeule: boolean): string {
  const n = listees.length;
  let texte = `${n} ${n <= 1 ? 'élément' : 'éléments'}`;
  if (n > 0 && toutesExemples(listees)) texte += ' (exemples)';
  if (lectureSeule) texte += SUFFIXE_LECTURE_SEULE;
  return texte;
}
