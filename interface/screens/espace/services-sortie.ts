// The output services the workspace saves CSV files and opens WhatsApp with, provided by the host
// layer when it is there. Until they are plugged in, the actions say so instead of failing silently.
import type { ServicesSortie } from './EspaceModule';

export const SERVICES_ESPACE: {
  enregistrerFichier: ServicesSortie['enregistrerFichier'] | null;
  ouvrirWhatsApp: ServicesSortie['ouvrirWhatsApp'] | null;
} = {
  enregistrerFichier: null,
  ouvrirWhatsApp: null,
};

export const MESSAGE_SERVICE_ABSENT = "Ce service n'est pas disponible sur cet appareil.";

export const servicesEspace: ServicesSortie = {
  enregistrerFichier: (nom, type, base64, ouvrirApres) =>
    SERVICES_ESPACE.enregistrerFichier
      ? SERVICES_ESPACE.enregistrerFichier(nom, type, base64, ouvrirApres)
      : Promise.resolve({ ok: false, message: MESSAGE_SERVICE_ABSENT }),
  ouvrirWhatsApp: (texte, numero) =>
    SERVICES_ESPACE.ouvrirWhatsApp
      ? SERVICES_ESPACE.ouvrirWhatsApp(texte, numero)
      : Promise.resolve({ ok: false, message: MESSAGE_SERVICE_ABSENT }),
};
