// The output services the workspace saves CSV files and opens WhatsApp with: the host's, which fall
// back to the browser's download and new-window behaviour when no host is there.
import { enregistrerFichier, ouvrirWhatsApp } from '../../host';
import type { ResultatSortie } from '../../host/sorties';

/** The output services the workspace saves files and opens WhatsApp with. */
export interface ServicesSortie {
  enregistrerFichier(nom: string, type: string, base64: string, ouvrirApres?: boolean): Promise<ResultatSortie>;
  ouvrirWhatsApp(texte: string, destinataire: string | null): Promise<ResultatSortie>;
}

export const MESSAGE_SERVICE_ABSENT = "Ce service n'est pas disponible sur cet appareil.";

export const servicesEspace: ServicesSortie = { enregistrerFichier, ouvrirWhatsApp };
