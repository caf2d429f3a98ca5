// The offline queue: changes made while the main device could not be reached, oldest first, in the
// browser's local storage so that they outlive a reload and a sign-out.
import { idCible, lireOperation, type OperationEquipe } from './operation';

export const CLE_FILE_ATTENTE = 'kovali-wifi-offline-queue';

/** An unreadable or non-array value counts as empty; a malformed entry is dropped, the others kept. */
export function lireFileAttente(stockage: Storage | undefined): OperationEquipe[] {
  let texte: string | null;
  try {
    texte = stockage?.getItem(CLE_FILE_ATTENTE) ?? null;
  } catch {
    return [];
  }
  if (texte === null) return [];
  let valeur: unknown;
  try {
    valeur = JSON.parse(texte);
  } catch {
    return [];
  }
  if (!Array.isArray(valeur)) return [];
  return valeur.map(lireOperation).filter((o): o is OperationEquipe => o !== null);
}

export type EcritureFile = { ok: true } | { ok: false; message: string };

export const MESSAGE_FILE_NON_ENREGISTREE =
  "Le brouillon local n'a pas pu être enregistré sur cet appareil (stockage plein ou bloqué).";

export function ecrireFileAttente(stockage: Storage | undefined, file: readonly OperationEquipe[]): EcritureFile {
  if (!stockage) return { ok: false, message: MESSAGE_FILE_NON_ENREGISTREE };
  try {
    if (file.length === 0) stockage.removeItem(CLE_FILE_ATTENTE);
    else stockage.setItem(CLE_FILE_ATTENTE, JSON.stringify(file));
    return { ok: true };
  } catch {
    return { ok: false, message: MESSAGE_FILE_NON_ENREGISTREE };
  }
}

/** The version the server gives a record on its creation. */
export const VERSION_CREATION = 1;

const memeFiche = (a: OperationEquipe, b: OperationEquipe): boolean => a.table === b.table && idCible(a) === idCible(b);

/**
 * A change of a record whose earlier change is still queued starts from the version that earlier one
 * started from (the last the phone received), not from the phone's own unsent change: if the earlier
 * one meets the owner's edit, so does this one, and the owner's edit is never replaced unseen. After
 * a creation still queued, that version is the one the creation will get. A creation stays one.
 */
export function avecBaseEnchainee(file: readonly OperationEquipe[], operation: OperationEquipe): OperationEquipe {
  const premiere = file.find((o) => o.op_uuid !== operation.op_uuid && memeFiche(o, operation));
  if (!premiere || premiere.type === 'delete') return operation;
  if (operation.type === 'upsert' && operation.base_version === undefined) return operation;
  return { ...operation, base_version: premiere.base_version ?? VERSION_CREATION };
}

/** A queued operation with the same op_uuid is replaced: the newer one goes to the end. */
export function avecOperation(file: readonly OperationEquipe[], operation: OperationEquipe): OperationEquipe[] {
  const autres = file.filter((o) => o.op_uuid !== operation.op_uuid);
  return [...autres, avecBaseEnchainee(autres, operation)];
}

export function ajouterALaFile(stockage: Storage | undefined, operation: OperationEquipe): EcritureFile {
  return ecrireFileAttente(stockage, avecOperation(lireFileAttente(stockage), operation));
}

/**
 * Takes settled operations out of the queue as it is stored now, not as it was read: whatever was
 * added meanwhile (by this page or another tab) stays, in its order.
 */
export function retirerDeLaFile(stockage: Storage | undefined, opUuids: ReadonlySet<string>): EcritureFile {
  if (opUuids.size === 0) return { ok: true };
  const file = lireFileAttente(stockage);
  const reste = file.filter((o) => !opUuids.has(o.op_uuid));
  return reste.length === file.length ? { ok: true } : ecrireFileAttente(stockage, reste);
}

/**
 * An accepted change leaves the queue, and the later changes of its record now start from the version
 * the server gave it: that is the last version the phone received. One write, so that a reload never
 * finds the one without the other.
 */
export function retirerAcceptee(stockage: Storage | undefined, acceptee: OperationEquipe, versionRecue: number | null): EcritureFile {
  const reste = lireFileAttente(stockage)
    .filter((o) => o.op_uuid !== acceptee.op_uuid)
    .map((o) => (versionRecue !== null && o.base_version !== undefined && memeFiche(o, acceptee) ? { ...o, base_version: versionRecue } : o));
  return ecrireFileAttente(stockage, reste);
}
