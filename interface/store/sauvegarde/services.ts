// What the backup and package operations need from outside the store: saving a file, and the
// names their files get.
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { horodatageFichier } from '../../documents/noms';

export interface ResultatEnregistrement {
  ok: boolean;
  message: string;
  chemin?: string;
}

export interface ServicesFichier {
  enregistrerFichier(nom: string, type: string, base64: string, ouvrirApres?: boolean): Promise<ResultatEnregistrement>;
}

export const TYPE_JSON = 'application/json';

/** The program's name as a backup's or a package's file name starts with. */
export const MARQUE = DESCRIPTEUR_APPLICATION.nom.split(' ')[0] ?? DESCRIPTEUR_APPLICATION.nom;

/** "Sauvegarde KOVALI 2026-12-14 08h15m42s.kovali.json", in local time. */
export const nomFichierSauvegarde = (ms: number): string => `Sauvegarde ${MARQUE} ${horodatageFichier(ms)}.kovali.json`;
/** "Paquet de synchronisation KOVALI 2026-12-14 08h15m42s.json", in local time. */
export const nomFichierPaquet = (ms: number): string => `Paquet de synchronisation ${MARQUE} ${horodatageFichier(ms)}.json`;
