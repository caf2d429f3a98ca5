// Which automatic backups a folder keeps: the newest of each of the last 7 days, 4 weeks and 12
// months that have one. Dates come from the file names (local time, as written), so the rule
// reads no clock and no file system.
import { horodatageFichier } from '../documents/noms';
import { MARQUE } from '../store/sauvegarde/services';

export const GARDER_JOURS = 7;
export const GARDER_SEMAINES = 4;
export const GARDER_MOIS = 12;

export const EXTENSION_SCELLEE = '.kovali-scellee.json';
const PREFIXE = `Sauvegarde automatique ${MARQUE} `;
const MOTIF = /^(\d{4})-(\d{2})-(\d{2}) (\d{2})h(\d{2})m(\d{2})s$/;

/** "Sauvegarde automatique KOVALI 2026-12-14 08h15m42s.kovali-scellee.json", in local time. */
export const nomSauvegardeAuto = (ms: number): string => `${PREFIXE}${horodatageFichier(ms)}${EXTENSION_SCELLEE}`;

interface Date6 {
  readonly an: number;
  readonly mois: number;
  readonly jour: number;
  /** Sorts like the instant: "2026-12-14 08h15m42s". */
  readonly tri: string;
}

/** The date a name of ours carries; null for any other file, which the rule never touches. */
function dateDuNom(nom: string): Date6 | null {
  if (!nom.startsWith(PREFIXE) || !nom.endsWith(EXTENSION_SCELLEE)) return null;
  const tri = nom.slice(PREFIXE.length, nom.length - EXTENSION_SCELLEE.length);
  const m = MOTIF.exec(tri);
  if (!m) return null;
  const [an, mois, jour] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mois < 1 || mois > 12 || jour < 1 || jour > 31) return null;
  return { an, mois, jour, tri };
}

const cleJour = (d: Date6): string => `${d.an}-${d.mois}-${d.jour}`;
const cleMois = (d: Date6): string => `${d.an}-${d.mois}`;
/** The Monday that starts the date's week, as a day number: weeks run Monday to Sunday. */
function cleSemaine(d: Date6): string {
  const jours = Math.floor(Date.UTC(d.an, d.mois - 1, d.jour) / 86_400_000);
  // 1970-01-01 was a Thursday: day 0 is 3 days after a Monday.
  return String(jours - ((jours + 3) % 7));
}

/**
 * The files to remove from a folder once `nouveau` is on disk there. Nothing is removed while the
 * new file is not listed: an older backup goes only when a newer one has taken its place.
 */
export function sauvegardesARetirer(noms: readonly string[], nouveau: string): string[] {
  if (!noms.includes(nouveau) || dateDuNom(nouveau) === null) return [];
  const datees = noms
    .map((nom) => ({ nom, date: dateDuNom(nom) }))
    .filter((f): f is { nom: string; date: Date6 } => f.date !== null)
    .sort((a, b) => (a.date.tri < b.date.tri ? 1 : a.date.tri > b.date.tri ? -1 : 0));
  const gardes = new Set<string>([nouveau]);
  for (const [cle, nombre] of [
    [cleJour, GARDER_JOURS],
    [cleSemaine, GARDER_SEMAINES],
    [cleMois, GARDER_MOIS],
  ] as const) {
    const periodes = new Set<string>();
    for (const { nom, date } of datees) {
      const periode = cle(date);
      if (periodes.has(periode)) continue;
      if (periodes.size === nombre) break;
      periodes.add(periode);
      gardes.add(nom);
    }
  }
  return datees.filter((f) => !gardes.has(f.nom)).map((f) => f.nom);
}
