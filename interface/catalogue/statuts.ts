// Colour of a status badge, from words of its text; anything unrecognised keeps the default blue.
import { texteDe } from './lecture';

export type CouleurStatut = 'vert' | 'orange' | 'rouge' | 'gris';

const GROUPES: readonly [CouleurStatut, readonly string[]][] = [
  ['vert', ['pay', 'valid', 'term', 'actif', 'service', 'confirm']],
  ['orange', ['attent', 'cours', 'bas', 'planif', 'garage', 'suivi']],
  ['rouge', ['annul', 'rejet', 'retard', 'suspend']],
  ['gris', ['archiv']],
];

export function couleurStatut(statut: unknown): CouleurStatut | undefined {
  const texte = texteDe(statut).toLowerCase();
  return GROUPES.find(([, mots]) => mots.some((mot) => texte.includes(mot)))?.[0];
}
