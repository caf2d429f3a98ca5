// The sealed file of one automatic backup, from the store's tables to the base64 the host takes.
// Run in a worker where there is one: serialising and encoding 10 000 records would otherwise hold
// the owner's page for seconds.
import { base64Octets } from '../host/base64';
import { CLE_STRUCTURE, fermerBase, lireParametre } from '../store';
import type { ContenuSauvegarde } from '../store/sauvegarde/chiffrement';
import { construireContenuSauvegarde } from '../store/sauvegarde/sauvegarde';
import { scellerSauvegarde, texteScellee, type OptionsScellement, type PaireScellement } from '../store/sauvegarde/scellee';
import { lireTablesModules } from '../store/sauvegarde/tables';
import { echec, reussite, type ResultatStore } from '../store/resultat';
import { nomSauvegardeAuto } from './retention';

export interface FichierPrepare {
  readonly nom: string;
  readonly base64: string;
}

export const MESSAGE_ECHEC_PREPARATION = "La sauvegarde automatique n'a pas pu être préparée.";

/** What a manual backup holds: the stored profile, then every module table. */
export async function contenuDuStore(exporteLe: string): Promise<ContenuSauvegarde> {
  const profil = await lireParametre(CLE_STRUCTURE);
  const structure = profil.ok && typeof profil.valeur === 'object' && profil.valeur !== null ? profil.valeur : null;
  return construireContenuSauvegarde(structure, await lireTablesModules(), exporteLe);
}

export async function preparerFichier(
  paire: PaireScellement,
  ms: number,
  contenu: (exporteLe: string) => Promise<ContenuSauvegarde>,
  scellement?: OptionsScellement,
): Promise<ResultatStore<FichierPrepare>> {
  try {
    const scellee = await scellerSauvegarde(await contenu(new Date(ms).toISOString()), paire, scellement);
    if (!scellee.ok) return scellee;
    return reussite({ nom: nomSauvegardeAuto(ms), base64: base64Octets(new TextEncoder().encode(texteScellee(scellee.valeur))) });
  } catch {
    return echec(MESSAGE_ECHEC_PREPARATION);
  }
}

export interface DemandePreparation {
  readonly paire: PaireScellement;
  readonly ms: number;
}

/** One worker per backup, ended with it; it reads the store through a connection of its own. */
export function preparerDansOuvrier(demande: DemandePreparation): Promise<ResultatStore<FichierPrepare>> {
  return new Promise((resoudre) => {
    const ouvrier = new Worker(new URL('./preparation.worker.ts', import.meta.url), { type: 'module' });
    ouvrier.onmessage = (e: MessageEvent<ResultatStore<FichierPrepare>>) => {
      ouvrier.terminate();
      resoudre(e.data);
    };
    ouvrier.onerror = () => {
      ouvrier.terminate();
      resoudre(echec(MESSAGE_ECHEC_PREPARATION));
    };
    ouvrier.postMessage(demande);
  });
}

/** In the worker: prepare, then close the store's connection so that it never holds up an upgrade. */
export async function preparerPourOuvrier(demande: DemandePreparation): Promise<ResultatStore<FichierPrepare>> {
  try {
    return await preparerFichier(demande.paire, demande.ms, contenuDuStore);
  } finally {
    await fermerBase();
  }
}
