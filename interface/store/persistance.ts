// Persistent storage: without it the browser may clear the database when the disk runs short.

export type EtatPersistance = 'protegee' | 'non-protegee' | 'indisponible';

type GestionnaireStockage = Pick<StorageManager, 'persist' | 'persisted'>;

export const MESSAGES_PERSISTANCE: Readonly<Record<EtatPersistance, string>> = {
  protegee: "Vos données sont protégées contre l'effacement automatique par le navigateur.",
  'non-protegee':
    "Le navigateur n'a pas accordé la protection contre l'effacement automatique : il pourrait effacer ces données s'il manquait d'espace. Exportez régulièrement une sauvegarde chiffrée et gardez-la hors de cet ordinateur.",
  indisponible:
    "Ce navigateur ne permet pas de protéger les données contre l'effacement automatique. Exportez régulièrement une sauvegarde chiffrée et gardez-la hors de cet ordinateur.",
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
