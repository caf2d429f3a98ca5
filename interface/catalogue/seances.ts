// When a group meets next: the session date moved on by the group's rhythm (its card in the groups'
// rules), weekly when the group has no card, as the contributions module's own rhythm is.
import { joursDansMois, validerDate } from './dates';
import { texteDe } from './lecture';
import type { ValeursFiche } from './types';

export type Rythme = 'journalier' | 'hebdomadaire' | 'bimensuel' | 'mensuel';

export const RYTHME_DEFAUT: Rythme = 'hebdomadaire';

const RYTHMES: readonly [string, Rythme][] = [
  ['journali', 'journalier'],
  ['bimensuel', 'bimensuel'],
  ['15 jours', 'bimensuel'],
  ['hebdomadaire', 'hebdomadaire'],
  ['mensuel', 'mensuel'],
];

const comparable = (texte: string): string =>
  texte.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/\s+/g, ' ').trim();

/** The rhythm a "Rythme séances" value names, or null when it names none. */
export function lireRythme(periodicite: unknown): Rythme | null {
  const texte = comparable(texteDe(periodicite));
  return RYTHMES.find(([mot]) => texte.includes(mot))?.[1] ?? null;
}

/**
 * The rhythm of the group a record names: the group card whose name begins with it ("Tontine Femmes
 * Marché Total — Cycle 2026" for "Tontine Femmes Marché Total"), a running cycle before a closed one.
 */
export function rythmeDuGroupe(groupes: readonly ValeursFiche[], nomGroupe: string): Rythme {
  const nom = comparable(nomGroupe);
  if (nom === '') return RYTHME_DEFAUT;
  const cartes = groupes.filter((g) => g.est_exemple !== true && comparable(texteDe(g.intitule_groupe)).startsWith(nom));
  const carte = cartes.find((g) => !comparable(texteDe(g.statut)).includes('clotur')) ?? cartes[0];
  return (carte && lireRythme(carte.periodicite)) ?? RYTHME_DEFAUT;
}

const deux = (n: number): string => String(n).padStart(2, '0');

/**
 * The next session after `dateSeance` (JJ/MM/AAAA) at the rhythm, null when the date is not a real
 * one. A month later keeps the day where the month has it, else takes its last; the last day of a
 * month leads to the last day of the next.
 */
export function prochaineSeance(dateSeance: string, rythme: Rythme): string | null {
  const date = validerDate(dateSeance);
  if (!date.valide) return null;
  const [annee, mois, jour] = date.iso.split('-').map(Number) as [number, number, number];
  if (rythme === 'mensuel') {
    const [a, m] = mois === 12 ? [annee + 1, 1] : [annee, mois + 1];
    const j = jour === joursDansMois(annee, mois) ? joursDansMois(a, m) : Math.min(jour, joursDansMois(a, m));
    return `${deux(j)}/${deux(m)}/${a}`;
  }
  const pas = { journalier: 1, hebdomadaire: 7, bimensuel: 14 }[rythme];
  const suivante = new Date(Date.UTC(annee, mois - 1, jour + pas));
  return `${deux(suivante.getUTCDate())}/${deux(suivante.getUTCMonth() + 1)}/${suivante.getUTCFullYear()}`;
}
