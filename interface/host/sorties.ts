// The output services: save a file, print an HTML page, share a file, open WhatsApp. Through
// the host when it is present; otherwise with the browser's download and new-window behaviour.
import { DESCRIPTEUR_APPLICATION } from '../descripteur';
import { texteErreur, trouverPontHote } from './pontHote';

export interface ResultatSortie {
  ok: boolean;
  message: string;
  chemin?: string;
}

export const PREFIXE_WHATSAPP = 'https://wa.me/';
export const DELAI_REVOCATION_MS = 1500;
export const DELAI_IMPRESSION_MS = 180;
export const DELAI_RETRAIT_CADRE_MS = 3000;

/**
 * "Documents › KOVALI Moziba Pro": the two folders above a saved file, as a person finds them, not
 * the machine's whole path (which names the user's account and the disk).
 */
export function dossierLisible(chemin: string): string {
  return chemin.split(/[\\/]/).filter(Boolean).slice(-3, -1).join(' › ');
}

const nomDe = (chemin: string): string => chemin.split(/[\\/]/).filter(Boolean).at(-1) ?? chemin;

export const MESSAGES_SORTIE = {
  enregistre: (chemin: string) =>
    dossierLisible(chemin) ? `Fichier « ${nomDe(chemin)} » enregistré dans le dossier ${dossierLisible(chemin)}.` : `Fichier « ${nomDe(chemin)} » enregistré.`,
  echecEnregistrement: (erreur: string) => `Échec d'enregistrement Windows : ${erreur}`,
  telecharge: (nom: string) => `Fichier « ${nom} » téléchargé.`,
  echecTelechargement: (erreur: string) => `Échec du téléchargement : ${erreur}`,
  apercuImpression: 'Aperçu d\'impression A4 envoyé vers l\'imprimante.',
  fenetreImpression: 'Fenêtre d\'impression ouverte.',
  pretAPartager: (chemin: string) =>
    dossierLisible(chemin)
      ? `Le fichier « ${nomDe(chemin)} » est enregistré dans le dossier ${dossierLisible(chemin)} : joignez-le à votre message (WhatsApp, courriel) depuis ce dossier.`
      : `Le fichier « ${nomDe(chemin)} » est téléchargé : joignez-le à votre message (WhatsApp, courriel) depuis vos téléchargements.`,
  whatsappOuvert: 'WhatsApp s\'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.',
  whatsappNonOuvert:
    'WhatsApp n\'a pas pu s\'ouvrir : autorisez les fenêtres de ce programme dans le navigateur, ou vérifiez que WhatsApp est installé, puis réessayez.',
} as const;

/** The folder the host saves into: the display name without accents or other signs. */
export function nomDossierApp(nom: string = DESCRIPTEUR_APPLICATION.nom): string {
  const simple = nom
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/[^A-Za-z0-9 _-]/g, '')
    .trim();
  return simple || 'KOVALI';
}

/**
 * The longest text the browser's engine builds (Chromium's V8: 2^29 - 24 characters). A file is
 * handed over as one base64 text inside the bridge's JSON body: past this, neither can be built.
 */
export const LONGUEUR_MAX_TEXTE_NAVIGATEUR = 2 ** 29 - 24;

const longueurBase64 = (octets: number): number => Math.ceil(octets / 3) * 4;

/** Length of the bridge's body that saves a file of `octets` bytes under `nom`, as the bridge builds it. */
export function longueurCorpsEnregistrement(nom: string, octets: number): number {
  const sansContenu = JSON.stringify({
    commande: 'enregistrer_fichier_local',
    arguments: { dossierApp: nomDossierApp(), nomFichier: nom, contenuBase64: '', ouvrirApres: false },
  });
  return sansContenu.length + longueurBase64(octets);
}

/** Whether a file of `octets` bytes can be handed to the save service at all. */
export const fichierEnregistrable = (nom: string, octets: number): boolean =>
  longueurCorpsEnregistrement(nom, octets) <= LONGUEUR_MAX_TEXTE_NAVIGATEUR;

function octetsDepuisBase64(base64: string): Uint8Array<ArrayBuffer> {
  const binaire = atob(base64.replace(/[\t\n\f\r ]/g, ''));
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i += 1) octets[i] = binaire.charCodeAt(i);
  return octets;
}

function telecharger(nom: string, type: string, base64: string): ResultatSortie {
  try {
    const adresse = URL.createObjectURL(new Blob([octetsDepuisBase64(base64)], { type }));
    const lien = document.createElement('a');
    lien.href = adresse;
    lien.download = nom;
    lien.rel = 'noopener';
    lien.style.display = 'none';
    document.body.appendChild(lien);
    lien.click();
    lien.remove();
    setTimeout(() => URL.revokeObjectURL(adresse), DELAI_REVOCATION_MS);
    return { ok: true, chemin: nom, message: MESSAGES_SORTIE.telecharge(nom) };
  } catch (erreur) {
    return { ok: false, message: MESSAGES_SORTIE.echecTelechargement(texteErreur(erreur)) };
  }
}

export async function enregistrerFichier(nom: string, type: string, base64: string, ouvrirApres = false): Promise<ResultatSortie> {
  const hote = trouverPontHote();
  if (!hote) return telecharger(nom, type, base64);
  try {
    const chemin = String(
      await hote.invoke('enregistrer_fichier_local', {
        dossierApp: nomDossierApp(),
        nomFichier: nom,
        contenuBase64: base64,
        ouvrirApres,
      }),
    );
    return { ok: true, chemin, message: MESSAGES_SORTIE.enregistre(chemin) };
  } catch (erreur) {
    return { ok: false, message: MESSAGES_SORTIE.echecEnregistrement(texteErreur(erreur)) };
  }
}

function imprimerFenetre(): void {
  try {
    window.print();
  } catch {
    // The print dialog reports nothing back: there is nothing more to try.
  }
}

/** Prints through an invisible frame; falls back to printing the main window. Always ok. */
export async function imprimerPage(html: string): Promise<ResultatSortie> {
  let cadre: HTMLIFrameElement | null = null;
  try {
    cadre = document.createElement('iframe');
    cadre.setAttribute('aria-hidden', 'true');
    cadre.tabIndex = -1;
    Object.assign(cadre.style, {
      position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0', visibility: 'hidden',
    });
    document.body.appendChild(cadre);
    const documentCadre = cadre.contentWindow?.document ?? cadre.contentDocument;
    if (!documentCadre) {
      cadre.remove();
      imprimerFenetre();
      return { ok: true, message: MESSAGES_SORTIE.fenetreImpression };
    }
    documentCadre.open();
    documentCadre.write(html);
    documentCadre.close();
    const imprime = cadre;
    setTimeout(() => {
      try {
        imprime.contentWindow!.focus();
        imprime.contentWindow!.print();
      } catch {
        imprimerFenetre();
      }
      setTimeout(() => imprime.remove(), DELAI_RETRAIT_CADRE_MS);
    }, DELAI_IMPRESSION_MS);
    return { ok: true, message: MESSAGES_SORTIE.apercuImpression };
  } catch {
    cadre?.remove();
    imprimerFenetre();
    return { ok: true, message: MESSAGES_SORTIE.fenetreImpression };
  }
}

export async function partagerFichier(nom: string, type: string, base64: string): Promise<ResultatSortie> {
  const resultat = await enregistrerFichier(nom, type, base64, false);
  if (!resultat.ok) return resultat;
  return { ...resultat, message: MESSAGES_SORTIE.pretAPartager(resultat.chemin || nom) };
}

/**
 * WhatsApp's click-to-chat address with the text, URL-encoded. With a recipient's international
 * digits the chat opens with that person; without, WhatsApp asks whom to send it to. A member's
 * record never goes to a number other than their own.
 */
export function adresseWhatsApp(texte: string, destinataire: string | null): string {
  return `${PREFIXE_WHATSAPP}${destinataire ?? ''}?text=${encodeURIComponent(texte)}`;
}

/** Opens a browsing context on the address; false when the browser refused one (a blocked window). */
function ouvrirOnglet(adresse: string): boolean {
  // With "noopener" the browser answers null even when it opened the tab: the opener is cut by hand.
  const onglet = window.open(adresse, '_blank');
  if (!onglet) return false;
  try {
    onglet.opener = null;
  } catch {
    // A context that refuses the assignment has no opener to reach.
  }
  return true;
}

/**
 * Opens WhatsApp with the text, for `destinataire` (international digits, `numeroInternational`) or
 * for a contact the user picks. Says it opened only when the host or the browser reports it did.
 */
export async function ouvrirWhatsApp(texte: string, destinataire: string | null): Promise<ResultatSortie> {
  const adresse = adresseWhatsApp(texte, destinataire);
  const hote = trouverPontHote();
  if (hote) {
    try {
      await hote.invoke('ouvrir_url_externe', { url: adresse });
      return { ok: true, message: MESSAGES_SORTIE.whatsappOuvert };
    } catch {
      // The host could not hand the link to the system: the browser is tried.
    }
  }
  return ouvrirOnglet(adresse)
    ? { ok: true, message: MESSAGES_SORTIE.whatsappOuvert }
    : { ok: false, message: MESSAGES_SORTIE.whatsappNonOuvert };
}
