// What starts an automatic backup in the page: the start, the window closing, and the screens
// that restore or import data. A closing page may be stopped before its backup is written: a
// mark kept in local storage until the backup ends makes the next start finish the job.
import { stockageLocal } from '../host/stockage';
import type { Occasion } from './calendrier';
import { lancerSauvegardeAuto, messageBilan, type BilanSauvegardeAuto } from './service';

export const EVENEMENT_SAUVEGARDE_AUTO = 'kovali-sauvegarde-auto';
/** Sent once a backup ran (detail: its bilan), so that what shows the last one reads it again. */
export const EVENEMENT_SAUVEGARDE_AUTO_FAITE = 'kovali-sauvegarde-auto-faite';
export const CLE_FERMETURE_EN_COURS = 'kovali-sauvegarde-auto-fermeture';

/** Asked by the screens after a set-up, a restore or a package import. */
export function demanderSauvegardeAuto(occasion: Occasion): void {
  window.dispatchEvent(new CustomEvent<Occasion>(EVENEMENT_SAUVEGARDE_AUTO, { detail: occasion }));
}

export interface OptionsDeclencheurs {
  signaler(message: string): void;
  lancer?: (occasion: Occasion) => Promise<BilanSauvegardeAuto>;
}

/** Wires the occasions; returns what unplugs them. */
export function brancherSauvegardesAuto({ signaler, lancer = (o) => lancerSauvegardeAuto(o) }: OptionsDeclencheurs): () => void {
  const stockage = stockageLocal();
  const executer = async (occasion: Occasion) => {
    const bilan = await lancer(occasion);
    if (occasion === 'fermeture') stockage?.removeItem(CLE_FERMETURE_EN_COURS);
    const message = messageBilan(bilan);
    if (message) signaler(message);
    window.dispatchEvent(new CustomEvent(EVENEMENT_SAUVEGARDE_AUTO_FAITE, { detail: bilan }));
  };
  const fermer = () => {
    stockage?.setItem(CLE_FERMETURE_EN_COURS, String(Date.now()));
    void executer('fermeture');
  };
  // Hidden is the last moment a page is sure to be told of (a closing tab, a minimised window).
  const surVisibilite = () => {
    if (document.visibilityState === 'hidden') fermer();
  };
  const surDemande = (e: Event) => void executer((e as CustomEvent<Occasion>).detail);
  // A close the engine cut short is made now, with the close's rule (the data changed since).
  void executer(stockage?.getItem(CLE_FERMETURE_EN_COURS) ? 'fermeture' : 'demarrage');
  document.addEventListener('visibilitychange', surVisibilite);
  window.addEventListener('pagehide', fermer);
  window.addEventListener(EVENEMENT_SAUVEGARDE_AUTO, surDemande);
  return () => {
    document.removeEventListener('visibilitychange', surVisibilite);
    window.removeEventListener('pagehide', fermer);
    window.removeEventListener(EVENEMENT_SAUVEGARDE_AUTO, surDemande);
  };
}
