// File names a person reads in a folder: what the document is, whose it is, and when it was made,
// never a machine's counter. The host keeps accents, spaces and the dash as they are.
import type { ModuleMetier, ValeursFiche } from '../catalogue';

/** The mark an example record carries on paper and in its file's name. */
export const MARQUE_EXEMPLE = 'EXEMPLE';

const deux = (n: number) => String(n).padStart(2, '0');

/**
 * "2026-12-14 08h15m42s" in local time: sorts by date in a folder and reads as a time. The seconds
 * keep two exports of one minute apart: the second would replace the first.
 */
export function horodatageFichier(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${deux(d.getMonth() + 1)}-${deux(d.getDate())} ${deux(d.getHours())}h${deux(d.getMinutes())}m${deux(d.getSeconds())}s`;
}

export const estExemple = (fiche: ValeursFiche): boolean => fiche.est_exemple === true;

/** One line of text: the characters a name cannot hold and runs of white space fold to one space. */
function enLigne(valeur: unknown): string {
  return typeof valeur === 'string' || typeof valeur === 'number' ? String(valeur).replace(/[\s/\\:*?"<>|]+/gu, ' ').trim() : '';
}

/** The record's first plain text column after its reference: the member, the group, the operation. */
function intituleFiche(module: Pick<ModuleMetier, 'champs' | 'colonnes'>, fiche: ValeursFiche): string {
  for (const cle of module.colonnes.slice(1)) {
    if (module.champs.find((c) => c.cle === cle)?.type !== 'texte') continue;
    const texte = enLigne(fiche[cle]);
    if (texte) return texte;
  }
  return '';
}

/** "Reçu MZB-COT-001 — Awa Mbemba.pdf"; an example record's name starts with "EXEMPLE". */
export function nomFichierFiche(
  module: Pick<ModuleMetier, 'champs' | 'colonnes' | 'objetCentral' | 'documentFiche'>,
  fiche: ValeursFiche,
): string {
  const quoi = [estExemple(fiche) ? MARQUE_EXEMPLE : '', module.documentFiche ?? module.objetCentral, enLigne(fiche[module.colonnes[0] ?? ''])];
  const qui = intituleFiche(module, fiche);
  return `${[quoi.filter(Boolean).join(' '), qui].filter(Boolean).join(' — ')}.pdf`;
}

/** "État — Cotisations 2026-12-14 08h15.pdf". */
export const nomFichierListe = (titre: string, ms: number): string => `${enLigne(titre)} ${horodatageFichier(ms)}.pdf`;
