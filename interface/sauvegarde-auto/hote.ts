// The host's side of automatic backups: the chosen folders, and writing, listing and removing
// our files in one of them. The host checks every folder and name it is given.
import { texteErreur, trouverPontHote, type PontHote } from '../host/pontHote';
import { echec, reussite, type ResultatStore } from '../store/resultat';

export interface DossierAuto {
  readonly chemin: string;
  readonly libelle: string;
  readonly defaut: boolean;
}

export interface HoteSauvegardesAuto {
  dossiers(): Promise<ResultatStore<DossierAuto[]>>;
  ajouterDossier(chemin: string, libelle: string): Promise<ResultatStore<DossierAuto>>;
  retirerDossier(chemin: string): Promise<ResultatStore<void>>;
  ecrire(dossier: string, nomFichier: string, contenuBase64: string): Promise<ResultatStore<string>>;
  lister(dossier: string): Promise<ResultatStore<string[]>>;
  supprimer(dossier: string, nomFichier: string): Promise<ResultatStore<boolean>>;
}

export const MESSAGE_SANS_HOTE = 'Les sauvegardes automatiques demandent le programme KOVALI installé sur cet ordinateur.';

const estDossier = (v: unknown): v is DossierAuto =>
  typeof v === 'object' && v !== null && typeof (v as DossierAuto).chemin === 'string' && typeof (v as DossierAuto).libelle === 'string';

async function appeler<T>(hote: PontHote | null, commande: string, args: Record<string, unknown>, lire: (v: unknown) => T | null): Promise<ResultatStore<T>> {
  if (!hote) return echec(MESSAGE_SANS_HOTE);
  try {
    const lu = lire(await hote.invoke(commande, args));
    return lu === null ? echec(`Réponse inattendue de l'hôte à « ${commande} ».`) : reussite(lu);
  } catch (erreur) {
    return echec(texteErreur(erreur));
  }
}

/** Through the host's bridge, looked up at each call like the other host services. */
export function hoteSauvegardesAuto(trouver: () => PontHote | null = () => trouverPontHote()): HoteSauvegardesAuto {
  return {
    dossiers: () =>
      appeler(trouver(), 'sauvegardes_auto_dossiers', {}, (v) => (Array.isArray(v) && v.every(estDossier) ? v.map((d) => ({ ...d, defaut: d.defaut === true })) : null)),
    ajouterDossier: (chemin, libelle) => appeler(trouver(), 'sauvegardes_auto_ajouter_dossier', { chemin, libelle }, (v) => (estDossier(v) ? v : null)),
    retirerDossier: (chemin) => appeler(trouver(), 'sauvegardes_auto_retirer_dossier', { chemin }, () => undefined),
    ecrire: (dossier, nomFichier, contenuBase64) =>
      appeler(trouver(), 'sauvegardes_auto_ecrire', { dossier, nomFichier, contenuBase64 }, (v) => (typeof v === 'string' ? v : null)),
    lister: (dossier) =>
      appeler(trouver(), 'sauvegardes_auto_lister', { dossier }, (v) => (Array.isArray(v) && v.every((n) => typeof n === 'string') ? (v as string[]) : null)),
    supprimer: (dossier, nomFichier) => appeler(trouver(), 'sauvegardes_auto_supprimer', { dossier, nomFichier }, (v) => (typeof v === 'boolean' ? v : null)),
  };
}
