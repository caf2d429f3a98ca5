// What the backup and package operations need from outside the store: saving a file.

export interface ResultatEnregistrement {
  ok: boolean;
  message: string;
  chemin?: string;
}

export interface ServicesFichier {
  enregistrerFichier(nom: string, type: string, base64: string, ouvrirApres?: boolean): Promise<ResultatEnregistrement>;
}

export const TYPE_JSON = 'application/json';

/** The product code as file names carry it. */
export const codeFichier = (codeProduit: string): string => codeProduit.toLowerCase();

export const nomFichierSauvegarde = (code: string, ms: number): string => `${codeFichier(code)}-sauvegarde-${ms}.kovali.json`;
export const nomFichierPaquet = (code: string, ms: number): string => `sync-${codeFichier(code)}-${ms}.json`;
