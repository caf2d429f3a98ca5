// The journal's fingerprint: printed on every document, so that a paper can later be checked against the books.
import { HASH_INITIAL, verifierEntrees, type EntreeJournal } from '../store';

/** Hex digits of the last entry's hash kept in a printed fingerprint. */
export const CHIFFRES_EMPREINTE = 16;

export interface EmpreinteJournal {
  /** Number of entries in the journal when it was taken. */
  readonly nombre: number;
  /** The first hex digits of the last entry's hash (zeros for an empty journal). */
  readonly hash: string;
}

export const MESSAGE_EMPREINTE_INDISPONIBLE = 'indisponible (journal illisible)';

export const MESSAGE_EMPREINTE_ILLISIBLE =
  "Cette empreinte est illisible : saisissez le nombre d'entrées, un tiret puis les 16 caractères imprimés (par exemple 128-0f3a9c51d2e47b86).";
export const messageEmpreinteConfirmee = (e: EmpreinteJournal): string =>
  `Empreinte confirmée : l'entrée n° ${e.nombre} du journal porte toujours cette empreinte ; le journal n'a pas été réécrit depuis ce document.`;
export const messageEmpreinteAbsente = (e: EmpreinteJournal, total: number): string =>
  `Empreinte refusée : le journal ne compte que ${total} entrée(s), il n'a jamais eu d'entrée n° ${e.nombre}.`;
export const messageEmpreinteDifferente = (e: EmpreinteJournal): string =>
  `Empreinte refusée : l'entrée n° ${e.nombre} du journal ne porte pas cette empreinte ; le journal a été réécrit ou ce document n'en vient pas.`;
export const messageChaineRompue = (position: number): string =>
  `Empreinte refusée : le journal est altéré à l'entrée n° ${position}, avant la position imprimée.`;

/** The fingerprint of entries already in journal order. */
export function empreinteDe(entrees: readonly EntreeJournal[]): EmpreinteJournal {
  const derniere = entrees[entrees.length - 1];
  return { nombre: entrees.length, hash: (derniere?.hash_courant ?? HASH_INITIAL).slice(0, CHIFFRES_EMPREINTE) };
}

/** The fingerprint as printed: "128-0f3a9c51d2e47b86". */
export function texteEmpreinte(e: EmpreinteJournal): string {
  return `${e.nombre}-${e.hash}`;
}

/** Reads a typed fingerprint; spaces, case and the separator (tiret, point, espace) are forgiven. */
export function lireEmpreinte(texte: string): EmpreinteJournal | null {
  const m = /^\s*(\d{1,12})\s*[-–—.·:\s]\s*([0-9a-fA-F]{16})\s*$/.exec(texte);
  if (!m) return null;
  return { nombre: Number(m[1]), hash: m[2]!.toLowerCase() };
}

export type ResultatConfirmation = { ok: true; message: string } | { ok: false; message: string };

/**
 * Whether the journal once had this head: the entry at that position still carries that hash and
 * the chain up to it is unbroken. A journal rewritten before that position, with its hashes
 * recomputed, carries another hash there; one edited without recomputing breaks the chain.
 */
export function confirmerEmpreinte(entrees: readonly EntreeJournal[], empreinte: EmpreinteJournal): ResultatConfirmation {
  if (empreinte.nombre > entrees.length) return { ok: false, message: messageEmpreinteAbsente(empreinte, entrees.length) };
  const prefixe = entrees.slice(0, empreinte.nombre);
  const verification = verifierEntrees(prefixe);
  if (!verification.intact) return { ok: false, message: messageChaineRompue((verification.anomalieIndex ?? 0) + 1) };
  if (empreinteDe(prefixe).hash !== empreinte.hash) return { ok: false, message: messageEmpreinteDifferente(empreinte) };
  return { ok: true, message: messageEmpreinteConfirmee(empreinte) };
}
