// The date of the last backup made on this device, and the reminder once it is a week old.
import { formaterDateFr } from '../../catalogue/dates';
import { lireMeta, ecrireMeta } from '../parametres';

/** Meta row: the export time of the last backup that was saved. Never part of a backup or snapshot. */
export const CLE_DERNIERE_SAUVEGARDE = 'derniere_sauvegarde';
export const DELAI_RAPPEL_SAUVEGARDE_MS = 7 * 24 * 60 * 60 * 1000;

const deux = (n: number): string => String(n).padStart(2, '0');

/** An instant shown in local time: JJ/MM/AAAA à HH:MM. */
export function instantLisible(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return iso;
  return `${formaterDateFr(d)} à ${deux(d.getHours())}:${deux(d.getMinutes())}`;
}

export interface RappelSauvegarde {
  /** No backup yet, or the last one is older than a week. */
  enRetard: boolean;
  texte: string;
}

export function rappelSauvegarde(derniere: string | null, maintenantMs: number): RappelSauvegarde {
  const ms = derniere === null ? NaN : Date.parse(derniere);
  if (Number.isNaN(ms)) {
    return {
      enRetard: true,
      texte:
        "Aucune sauvegarde chiffrée n'a encore été exportée depuis cet appareil. Exportez-en une dans les Paramètres et gardez-la hors de cet ordinateur.",
    };
  }
  const date = instantLisible(derniere!);
  if (maintenantMs - ms > DELAI_RAPPEL_SAUVEGARDE_MS) {
    return {
      enRetard: true,
      texte: `Dernière sauvegarde chiffrée le ${date}, il y a plus d'une semaine. Exportez-en une nouvelle dans les Paramètres.`,
    };
  }
  return { enRetard: false, texte: `Dernière sauvegarde chiffrée le ${date}.` };
}

/** The stored date, or null when none was ever made (or it cannot be read). */
export async function lireDerniereSauvegarde(): Promise<string | null> {
  const lu = await lireMeta(CLE_DERNIERE_SAUVEGARDE);
  return lu.ok && typeof lu.valeur === 'string' ? lu.valeur : null;
}

export const memoriserDerniereSauvegarde = (exporteLe: string) => ecrireMeta(CLE_DERNIERE_SAUVEGARDE, exporteLe);
