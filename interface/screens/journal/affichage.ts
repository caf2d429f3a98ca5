// How journal entries and verification results read on screen.
import type { ResultatVerificationJournal } from '../../store';

export const NOMBRE_ENTREES_AFFICHEES = 80;

/** "2026-12-13T14:02:13.123Z" → "2026-12-13 14:02:13" (UTC). */
export function horodatageAffiche(horodatage: string): string {
  return horodatage.replace('T', ' ').slice(0, 19);
}

export function empreinteCourte(hash: string): string {
  return hash.slice(0, 12);
}

export function messageVerification(r: ResultatVerificationJournal): string {
  return r.intact ? `Chaîne SHA-256 intacte (${r.total} entrées).` : `Anomalie détectée à l'index ${r.anomalieIndex ?? 0}.`;
}
