// The output services the workspace saves CSV files and opens WhatsApp with: the host's, which fall
// back to the browser's download and new-window behaviour when no host is there.
import { enregistrerFichier, ouvrirWhatsApp } from '../../host';
import type { ServicesSortie } from './EspaceModule';

export const MESSAGE_SERVICE_ABSENT = "Ce service n'est pas disponible sur cet appareil.";

export const servicesEspace: ServicesSortie = { enregistrerFichier, ouvrirWhatsApp };
