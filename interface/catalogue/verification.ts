// The checks run before a record is saved: required values, real dates, no negative counts or amounts.
import { validerDate } from './dates';
import { texteDe } from './lecture';
import type { Champ, ModuleMetier, ValeursFiche } from './types';

export const messageChampObligatoire = (libelle: string): string => `Le champ « ${libelle} » est obligatoire.`;
export const messageChampNegatif = (libelle: string): string => `Le champ « ${libelle} » ne peut pas être négatif.`;

function estNegatif(valeur: unknown): boolean {
  if (typeof valeur === 'number') return valeur < 0;
  if (typeof valeur === 'string' && valeur.trim() !== '') return Number(valeur.trim()) < 0;
  return false;
}

/** The message for one field's value, or undefined when it may be saved. */
export function verifierChamp(champ: Champ, valeur: unknown): string | undefined {
  const texte = texteDe(valeur).trim();
  if (champ.obligatoire && texte === '') return messageChampObligatoire(champ.libelle);
  if (champ.type === 'date' && texte !== '') {
    const date = validerDate(texte);
    if (!date.valide) return date.erreur;
  }
  if ((champ.type === 'entier' || champ.type === 'montant') && estNegatif(valeur)) return messageChampNegatif(champ.libelle);
  return undefined;
}

export type ResultatVerification = { ok: true } | { ok: false; message: string; erreurs: Readonly<Record<string, string>> };

/** Every field checked in order; `message` is the first error, `erreurs` holds one message per field key. */
export function verifierFiche(module: Pick<ModuleMetier, 'champs'>, valeurs: ValeursFiche): ResultatVerification {
  const erreurs: Record<string, string> = {};
  for (const champ of module.champs) {
    const erreur = verifierChamp(champ, valeurs[champ.cle]);
    if (erreur) erreurs[champ.cle] = erreur;
  }
  const premiere = Object.values(erreurs)[0];
  return premiere === undefined ? { ok: true } : { ok: false, message: premiere, erreurs };
}
