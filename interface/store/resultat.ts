// Every store operation answers with a result object: a failure is reported, never thrown.

export type ResultatStore<T> = { ok: true; valeur: T } | { ok: false; message: string };

export const reussite = <T>(valeur: T): ResultatStore<T> => ({ ok: true, valeur });
export const echec = <T = never>(message: string): ResultatStore<T> => ({ ok: false, message });

// The browser's own descriptions are English: the user reads the ones that matter in French.
const CAUSES_CONNUES: Readonly<Record<string, string>> = {
  QuotaExceededError: "l'espace de stockage de l'appareil est plein",
  DataCloneError: 'une valeur ne peut pas être enregistrée telle quelle',
  DataError: 'une clé ou une valeur est invalide',
  ConstraintError: 'un identifiant existe déjà',
  NotFoundError: "cette table n'existe pas dans la base de données",
  AbortError: "l'opération a été interrompue",
  InvalidStateError: "la base de données n'est plus ouverte",
  TransactionInactiveError: "l'opération a été interrompue",
  VersionError: 'la base de données a été créée par une version plus récente du programme',
  UnknownError: 'le navigateur a signalé une erreur de stockage inconnue',
};

/** The system's description of a failure, in French where the cause is a known storage error. */
export function descriptionErreur(erreur: unknown): string {
  if (erreur instanceof Error || (typeof erreur === 'object' && erreur !== null && 'name' in erreur)) {
    const e = erreur as { name?: unknown; message?: unknown };
    const connue = typeof e.name === 'string' ? CAUSES_CONNUES[e.name] : undefined;
    if (connue) return connue;
    if (typeof e.message === 'string' && e.message.trim() !== '') return e.message.trim().replace(/\.+$/, '');
  }
  const texte = String(erreur ?? '').trim();
  return texte === '' ? 'cause inconnue' : texte.replace(/\.+$/, '');
}

/** "<failed step> : <cause>." — the form of every store failure message. */
export function messageEchec(etape: string, erreur: unknown): string {
  return `${etape} : ${descriptionErreur(erreur)}.`;
}

/** Runs a store operation and turns any failure into a result carrying a French message. */
export async function executer<T>(etape: string, operation: () => Promise<T>): Promise<ResultatStore<T>> {
  try {
    return reussite(await operation());
  } catch (erreur) {
    if (erreur instanceof ErreurStore) return echec(erreur.message);
    return echec(messageEchec(etape, erreur));
  }
}

/** A refusal decided by the store itself, whose message is already the one to show. */
export class ErreurStore extends Error {
  override readonly name = 'ErreurStore';
}
