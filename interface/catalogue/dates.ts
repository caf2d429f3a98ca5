// The one date standard of the system: JJ/MM/AAAA text, read in the local calendar.
import { chiffresDe, texteDe } from './lecture';

export const MESSAGE_FORMAT_DATE = 'Format attendu : JJ/MM/AAAA (ex. 20/11/2026).';
export const MESSAGE_MOIS = 'Le mois doit être compris entre 01 et 12.';
export const MESSAGE_ANNEE = "L'année doit être comprise entre 1900 et 2100.";
export const MESSAGE_JOUR = 'Le jour doit être compris entre 01 et 31.';
export const MESSAGE_DATE_OBLIGATOIRE = 'La date est obligatoire (format JJ/MM/AAAA).';
export const messageDateInexistante = (d: string): string => `La date ${d} n'existe pas dans le calendrier.`;

export const ANNEE_MIN = 1900;
export const ANNEE_MAX = 2100;

export type ResultatDate = { valide: true; iso: string } | { valide: false; erreur: string };
export type ResultatDateEnSaisie = { valide: true; iso?: string } | { valide: false; erreur: string };

const deux = (n: number): string => String(n).padStart(2, '0');

/** A local date as JJ/MM/AAAA. */
export function formaterDateFr(date: Date): string {
  return `${deux(date.getDate())}/${deux(date.getMonth() + 1)}/${String(date.getFullYear()).padStart(4, '0')}`;
}

export function dateDuJour(): string {
  return formaterDateFr(new Date());
}

const isoLocal = (date: Date): string =>
  `${String(date.getFullYear()).padStart(4, '0')}-${deux(date.getMonth() + 1)}-${deux(date.getDate())}`;

/** Today as AAAA-MM-JJ in local time: the form record dates compare in. */
export function aujourdhuiIso(maintenant: Date = new Date()): string {
  return isoLocal(maintenant);
}

/** The seven days, Monday to Sunday, of the week that holds `jour`, as JJ/MM/AAAA. */
export function joursDeLaSemaine(jour: Date): string[] {
  const lundi = new Date(jour.getFullYear(), jour.getMonth(), jour.getDate() - ((jour.getDay() + 6) % 7));
  return Array.from({ length: 7 }, (_v, i) => formaterDateFr(new Date(lundi.getFullYear(), lundi.getMonth(), lundi.getDate() + i)));
}

export function estBissextile(annee: number): boolean {
  return (annee % 4 === 0 && annee % 100 !== 0) || annee % 400 === 0;
}

export function joursDansMois(annee: number, mois: number): number {
  if (mois === 2) return estBissextile(annee) ? 29 : 28;
  return [4, 6, 9, 11].includes(mois) ? 30 : 31;
}

export function validerDate(texte: unknown): ResultatDate {
  const d = texteDe(texte).trim();
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(d);
  if (!m) return { valide: false, erreur: MESSAGE_FORMAT_DATE };
  const jour = Number(m[1]);
  const mois = Number(m[2]);
  const annee = Number(m[3]);
  if (mois < 1 || mois > 12) return { valide: false, erreur: MESSAGE_MOIS };
  if (annee < ANNEE_MIN || annee > ANNEE_MAX) return { valide: false, erreur: MESSAGE_ANNEE };
  if (jour < 1 || jour > joursDansMois(annee, mois)) return { valide: false, erreur: messageDateInexistante(d) };
  return { valide: true, iso: `${m[3]}-${m[2]}-${m[1]}` };
}

/** The check run on every keystroke: an unfinished date shows no error. */
export function validerDateEnSaisie(texte: unknown, obligatoire: boolean): ResultatDateEnSaisie {
  const d = texteDe(texte).trim();
  if (d === '') return obligatoire ? { valide: false, erreur: MESSAGE_DATE_OBLIGATOIRE } : { valide: true };
  const chiffres = chiffresDe(d);
  if (chiffres.length >= 2) {
    const jour = Number(chiffres.slice(0, 2));
    if (jour < 1 || jour > 31) return { valide: false, erreur: MESSAGE_JOUR };
  }
  if (chiffres.length >= 4) {
    const mois = Number(chiffres.slice(2, 4));
    if (mois < 1 || mois > 12) return { valide: false, erreur: MESSAGE_MOIS };
  }
  return d.length === 10 ? validerDate(d) : { valide: true };
}

/** The typing mask: digits only, the slashes are the mask's own; a pasted ISO date is turned around. */
export function masquerDate(texte: unknown): string {
  const t = texteDe(texte).trim();
  const iso = /^(\d{4})-(\d{2})-(\d{2})/.exec(t);
  if (iso) return `${iso[3]}/${iso[2]}/${iso[1]}`;
  const chiffres = chiffresDe(t).slice(0, 8);
  if (chiffres.length <= 2) return chiffres;
  if (chiffres.length <= 4) return `${chiffres.slice(0, 2)}/${chiffres.slice(2)}`;
  return `${chiffres.slice(0, 2)}/${chiffres.slice(2, 4)}/${chiffres.slice(4)}`;
}

export function dateIsoVersFr(texte: unknown): string {
  const t = texteDe(texte);
  const iso = /^(\d{4})-(\d{2})-(\d{2})/.exec(t);
  return iso ? `${iso[3]}/${iso[2]}/${iso[1]}` : t;
}

/** The characters of the day, month or year part under the caret. */
export function segmentDate(position: number): { debut: number; fin: number } {
  const p = typeof position === 'number' ? position : Number.NaN;
  if (!(p >= 3)) return { debut: 0, fin: 2 };
  if (p <= 5) return { debut: 3, fin: 5 };
  return { debut: 6, fin: 10 };
}
