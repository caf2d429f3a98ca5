// Whom a record's WhatsApp summary may go to: the member it concerns, by the number in the members'
// directory, and nobody else.
import { texteDe, type ModuleMetier, type ValeursFiche } from '../catalogue';
import { numeroInternational } from '../profil/telephone';
import { compteDansLesComptes } from './cumuls';
import { cleNom, nomAffiche } from './noms';

/** The field naming the person a record of the module concerns, where there is one. */
const PERSONNE_CONCERNEE: Readonly<Record<string, string>> = {
  module1: 'nom_membre',
  module3: 'beneficiaire',
};

export const champPersonneConcernee = (module: Pick<ModuleMetier, 'id'>): string | undefined => PERSONNE_CONCERNEE[module.id];

/** The directory's names as the form suggests them: each person once, in alphabetical order, examples left out. */
export function nomsRepertoire(repertoire: readonly ValeursFiche[]): string[] {
  const noms = new Map<string, string>();
  for (const carte of repertoire) {
    const nom = nomAffiche(texteDe(carte.nom_complet));
    const cle = cleNom(nom);
    if (carte.est_exemple !== true && cle !== '' && !noms.has(cle)) noms.set(cle, nom);
  }
  return [...noms.values()].sort(new Intl.Collator('fr').compare);
}

/**
 * The international digits of the person the record concerns, or null when none is known: a
 * directory card gives its own number; a contribution or a payout, the number on the card of the
 * member it names (matched as the members' accounts match names). Examples and practice cards are
 * nobody's, and a name two cards share with different numbers gives none.
 */
export function destinataireFiche(
  module: Pick<ModuleMetier, 'id'>,
  fiche: Readonly<ValeursFiche>,
  repertoire: readonly ValeursFiche[],
  indicatif: string,
): string | null {
  if (module.id === 'module4') return compteDansLesComptes(fiche) ? numeroInternational(texteDe(fiche.telephone), indicatif) : null;
  const champ = champPersonneConcernee(module);
  const cle = champ ? cleNom(texteDe(fiche[champ])) : '';
  if (cle === '') return null;
  const numeros = new Set<string | null>();
  for (const carte of repertoire) {
    if (compteDansLesComptes(carte) && cleNom(texteDe(carte.nom_complet)) === cle) numeros.add(numeroInternational(texteDe(carte.telephone), indicatif));
  }
  numeros.delete(null);
  return numeros.size === 1 ? [...numeros][0]! : null;
}
