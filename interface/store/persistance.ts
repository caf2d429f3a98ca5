// Persistent storage: without it the browser may clear the database when the disk runs short.

export type EtatPersistance = 'protegee' | 'non-protegee' | 'indisponible';

type GestionnaireStockage = Pick<StorageManager, 'persist' | 'persisted'>;

export const MESSAGES_PERSISTANCE: Readonly<Record<EtatPersistance, string>> = {
  protegee: "Vos fiches sont à l'abri : le navigateur ne les effacera pas de lui-même, même si l'ordinateur manque de place.",
  'non-protegee':
    "Attention : le navigateur peut effacer vos fiches de lui-même si l'ordinateur manque de place. Pour ne rien perdre, exportez une sauvegarde chaque semaine et copiez-la sur une clé USB ou un autre appareil.",
  indisponible:
    "Attention : ce navigateur ne promet pas de garder vos fiches ; il peut les effacer de lui-même si l'ordinateur manque de place. Pour ne rien perdre, exportez une sauvegarde chaque semaine et copiez-la sur une clé USB ou un autre appareil.",
};

function gestionnaire(): GestionnaireStockage | null {
  const s = typeof navigator === 'undefined' ? undefined : (navigator.storage as GestionnaireStockage | undefined);
  return s && typeof s.persist === 'function' && typeof s.persisted === 'function' ? s : null;
}

/** Asked once at start-up; the engine decides, often without asking the user. */
export async function demanderStockagePersistant(stockage: GestionnaireStockage | null = gestionnaire()): Promise<EtatPersistance> {
  if (!stockage) return 'indisponible';
  try {
    return (await stockage.persisted()) || (await stockage.persist()) ? 'protegee' : 'non-protegee';
  } catch {
    return 'indisponible';
  }
}

export async function lireStockagePersistant(stockage: GestionnaireStockage | null = gestionnaire()): Promise<EtatPersistance> {
  if (!stockage) return 'indisponible';
  try {
    return (await stockage.persisted()) ? 'protegee' : 'non-protegee';
  } catch {
    return 'indisponible';
  }
}
