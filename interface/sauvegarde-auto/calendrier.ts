// When an automatic backup is due, and what the owner is told about the last one. Pure rules:
// the service gives them the clock and what the store knows.
import { formaterDateFr } from '../catalogue/dates';

export const DELAI_DEMARRAGE_MS = 24 * 60 * 60 * 1000;
export const DELAI_AVERTISSEMENT_AUTO_MS = 7 * 24 * 60 * 60 * 1000;

export type Occasion = 'configuration' | 'demarrage' | 'fermeture' | 'restauration' | 'import_paquet';

export interface EtatCalendrier {
  readonly configuree: boolean;
  /** When the last automatic backup reached at least one folder; null before the first. */
  readonly derniereReussieMs: number | null;
  /** The data changed since that backup (the journal's head moved). */
  readonly modifieeDepuis: boolean;
  readonly maintenantMs: number;
}

/**
 * The first one once set up; at start when the data changed and the last one is a day old; on
 * closing when the data changed; after a restore or a package import, which replace data wholesale.
 */
export function sauvegardeDue(occasion: Occasion, etat: EtatCalendrier): boolean {
  if (!etat.configuree) return false;
  switch (occasion) {
    case 'configuration':
    case 'restauration':
    case 'import_paquet':
      return true;
    case 'fermeture':
      return etat.modifieeDepuis || etat.derniereReussieMs === null;
    case 'demarrage':
      return etat.derniereReussieMs === null || (etat.modifieeDepuis && etat.maintenantMs - etat.derniereReussieMs >= DELAI_DEMARRAGE_MS);
  }
}

const deux = (n: number): string => String(n).padStart(2, '0');
const jourLocal = (d: Date): number => Date.UTC(d.getFullYear(), d.getMonth(), d.getDate()) / 86_400_000;

/** "aujourd'hui à 08:15", "hier à 08:15", "le 12/12/2026 à 08:15": local time. */
export function quandLisible(ms: number, maintenantMs: number): string {
  const d = new Date(ms);
  const heure = `${deux(d.getHours())}:${deux(d.getMinutes())}`;
  const ecart = jourLocal(new Date(maintenantMs)) - jourLocal(d);
  if (ecart === 0) return `aujourd'hui à ${heure}`;
  if (ecart === 1) return `hier à ${heure}`;
  return `le ${formaterDateFr(d)} à ${heure}`;
}

export interface EtatAffiche {
  /** No automatic backup reached a folder for a week (or ever, once set up). */
  readonly avertissement: boolean;
  readonly texte: string;
}

/** What home and the backup card say; null when automatic backups are not set up. */
export function etatAffiche(configuree: boolean, derniere: { ms: number; dossiers: readonly string[] } | null, maintenantMs: number): EtatAffiche | null {
  if (!configuree) return null;
  if (!derniere) return { avertissement: true, texte: "Aucune sauvegarde automatique n'a encore pu être écrite." };
  const texte = `Dernière sauvegarde automatique : ${quandLisible(derniere.ms, maintenantMs)} — ${derniere.dossiers.join(', ')}`;
  if (maintenantMs - derniere.ms > DELAI_AVERTISSEMENT_AUTO_MS) {
    return { avertissement: true, texte: `${texte}. Aucune n'a réussi depuis plus d'une semaine : vérifiez les dossiers dans les Paramètres.` };
  }
  return { avertissement: false, texte };
}
