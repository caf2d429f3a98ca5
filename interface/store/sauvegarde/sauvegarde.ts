// Export and restore of the encrypted backup, as the settings screen runs them.
import { CATALOGUE } from '../../catalogue';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { base64Octets } from '../../host/base64';
import { fichierEnregistrable } from '../../host/sorties';
import type { Fiche } from '../fiches';
import { instantIso } from '../identifiants';
import { restaurerTables, type BilanRestauration } from '../restauration';
import { echec, reussite, type ResultatStore } from '../resultat';
import { utilisateurCourant } from '../utilisateur';
import {
  chiffrerEnOctets,
  dechiffrerSauvegarde,
  fichierSauvegarde,
  lireFichierSauvegarde,
  type ContenuSauvegarde,
  type OptionsChiffrement,
  type OptionsDechiffrement,
} from './chiffrement';
import { MESSAGES_SAUVEGARDE } from './messages';
import { memoriserDerniereSauvegarde } from './rappel';
import { estSauvegardeScellee, ouvrirScellee } from './scellee';
import { nomFichierSauvegarde, TYPE_JSON, type ServicesFichier } from './services';
import { lireTablesModules, type TablesModules } from './tables';

/** The steps a user waits through, in order, shown while they run. */
export type EtapeSauvegarde = 'lecture' | 'derivation' | 'chiffrement' | 'enregistrement' | 'dechiffrement' | 'comparaison' | 'restauration';

/** The content in its order: application, export time, profile, then each module table in catalogue order. */
export function construireContenuSauvegarde(structure: unknown, tables: TablesModules, exporteLe: string): ContenuSauvegarde {
  const contenu: ContenuSauvegarde = { application: DESCRIPTEUR_APPLICATION.identifiantPaquet, exporte_le: exporteLe, structure };
  for (const m of CATALOGUE) contenu[m.table] = tables[m.table] ?? [];
  return contenu;
}

export interface ContexteExport {
  /** The profile the interface holds, unsaved edits included. */
  structure: unknown;
  services: ServicesFichier;
  surEtape?: (etape: EtapeSauvegarde) => void;
  crypto?: Omit<OptionsChiffrement, 'surEtape'>;
}

/**
 * `dialogueOuvert` tells the dialog what to do with a failure: before the save it stays open with
 * the message as its error line; a failed save closes it and the message goes to the screen.
 */
export type ResultatExportSauvegarde =
  | { ok: true; message: string; nomFichier: string; exporteLe: string }
  | { ok: false; message: string; dialogueOuvert: boolean };

export async function exporterSauvegarde(phrase: string, contexte: ContexteExport): Promise<ResultatExportSauvegarde> {
  const { surEtape } = contexte;
  let exporteLe: string;
  let nomFichier: string;
  let base64: string;
  try {
    surEtape?.('lecture');
    exporteLe = instantIso();
    nomFichier = nomFichierSauvegarde(Date.parse(exporteLe));
    const contenu = construireContenuSauvegarde(contexte.structure, await lireTablesModules(), exporteLe);
    const chiffree = await chiffrerEnOctets(contenu, phrase, undefined, { ...contexte.crypto, surEtape });
    if (!chiffree.ok) return { ok: false, message: chiffree.message, dialogueOuvert: true };
    surEtape?.('enregistrement');
    const fichier = fichierSauvegarde(chiffree.valeur);
    // Past this the base64 text cannot be built: say so rather than fail on an engine error.
    if (!fichierEnregistrable(nomFichier, fichier.length)) {
      return { ok: false, message: MESSAGES_SAUVEGARDE.tropVolumineuse(Math.ceil(fichier.length / 1e6)), dialogueOuvert: true };
    }
    base64 = base64Octets(fichier);
  } catch {
    return { ok: false, message: MESSAGES_SAUVEGARDE.echecSauvegarde, dialogueOuvert: true };
  }
  const enregistre = await contexte.services.enregistrerFichier(nomFichier, TYPE_JSON, base64, false);
  if (!enregistre.ok) return { ok: false, message: enregistre.message, dialogueOuvert: false };
  // The reminder reads this date; a failure to note it must not hide that the file was written.
  await memoriserDerniereSauvegarde(exporteLe);
  return { ok: true, message: MESSAGES_SAUVEGARDE.sauvegardeCreee(enregistre.message), nomFichier, exporteLe };
}

/** One module as the restore preview shows it: what the file holds beside what the device holds. */
export interface LigneApercu {
  table: string;
  nom: string;
  /** null when the file does not hold this table: it stays as it is. */
  fichier: number | null;
  appareil: number;
  /** Device records of this table the file does not hold: a restore removes them. */
  retirees: number;
}

export interface ApercuRestauration {
  exporteLe: string | null;
  /** The newest `modifie_le` among the device records the restore would replace. */
  derniereModificationAppareil: string | null;
  lignes: LigneApercu[];
  fichesRetirees: number;
  /** The device holds a change made after the file was exported (or the file's date is unknown). */
  fichierPlusAncien: boolean;
  /** The owner must confirm a second time before anything is replaced. */
  confirmationRenforcee: boolean;
}

const idTexte = (f: unknown): string | null => {
  const id = typeof f === 'object' && f !== null ? (f as { id?: unknown }).id : undefined;
  return typeof id === 'string' || typeof id === 'number' ? String(id) : null;
};

export function apercuRestauration(contenu: ContenuSauvegarde, appareil: TablesModules): ApercuRestauration {
  const exporteLe = typeof contenu.exporte_le === 'string' && !Number.isNaN(Date.parse(contenu.exporte_le)) ? contenu.exporte_le : null;
  let derniere: string | null = null;
  let derniereMs = -Infinity;
  let fichesRetirees = 0;
  const lignes = CATALOGUE.map((m): LigneApercu => {
    const dansFichier: unknown = contenu[m.table];
    const surAppareil: readonly Fiche[] = appareil[m.table] ?? [];
    if (!Array.isArray(dansFichier)) return { table: m.table, nom: m.nomCourt, fichier: null, appareil: surAppareil.length, retirees: 0 };
    const idsFichier = new Set(dansFichier.map(idTexte));
    let retirees = 0;
    for (const f of surAppareil) {
      if (!idsFichier.has(String(f.id))) retirees++;
      const ms = typeof f.modifie_le === 'string' ? Date.parse(f.modifie_le) : NaN;
      if (ms > derniereMs) {
        derniereMs = ms;
        derniere = f.modifie_le;
      }
    }
    fichesRetirees += retirees;
    return { table: m.table, nom: m.nomCourt, fichier: dansFichier.length, appareil: surAppareil.length, retirees };
  });
  const fichierPlusAncien = derniere !== null && (exporteLe === null || Date.parse(exporteLe) < derniereMs);
  return {
    exporteLe,
    derniereModificationAppareil: derniere,
    lignes,
    fichesRetirees,
    fichierPlusAncien,
    confirmationRenforcee: fichierPlusAncien || fichesRetirees > 0,
  };
}

export interface OptionsOuverture {
  surEtape?: (etape: EtapeSauvegarde) => void;
  crypto?: Omit<OptionsDechiffrement, 'surEtape'>;
}

/** An automatic backup is sealed to a key pair whose secret half the same passphrase unwraps. */
function dechiffrer(fichier: unknown, phrase: string, options: OptionsOuverture): Promise<ResultatStore<ContenuSauvegarde>> {
  if (!estSauvegardeScellee(fichier)) return dechiffrerSauvegarde(fichier, phrase, { ...options.crypto, surEtape: options.surEtape });
  options.surEtape?.('derivation');
  return ouvrirScellee(fichier, phrase, options.crypto);
}

/** Reads and decrypts a backup file (manual or automatic) and compares it with the device; nothing is written. */
export async function ouvrirSauvegarde(
  texte: string,
  phrase: string,
  options: OptionsOuverture = {},
): Promise<ResultatStore<{ contenu: ContenuSauvegarde; apercu: ApercuRestauration }>> {
  let fichier: unknown;
  try {
    fichier = lireFichierSauvegarde(texte) ?? JSON.parse(texte);
  } catch {
    return echec(MESSAGES_SAUVEGARDE.restaurationInvalide);
  }
  const contenu = await dechiffrer(fichier, phrase, options);
  if (!contenu.ok) return contenu;
  options.surEtape?.('comparaison');
  try {
    return reussite({ contenu: contenu.valeur, apercu: apercuRestauration(contenu.valeur, await lireTablesModules(true)) });
  } catch {
    return echec(MESSAGES_SAUVEGARDE.restaurationInvalide);
  }
}

export interface ResultatRestauration {
  bilan: BilanRestauration;
  message: string;
}

/** Replaces the tables the content holds (one transaction with its journal entry). */
export async function appliquerRestauration(
  contenu: ContenuSauvegarde,
  utilisateur: string = utilisateurCourant(),
): Promise<ResultatStore<ResultatRestauration>> {
  const r = await restaurerTables(contenu, utilisateur);
  if (!r.ok) return r;
  return reussite({ bilan: r.valeur, message: MESSAGES_SAUVEGARDE.sauvegardeRestauree(r.valeur.tablesRestaurees, r.valeur.lignesRestaurees) });
}

/** Decrypt and restore in one go, without the preview the dialog shows between the two. */
export async function restaurerSauvegarde(
  texte: string,
  phrase: string,
  utilisateur: string = utilisateurCourant(),
  options: OptionsOuverture = {},
): Promise<ResultatStore<ResultatRestauration>> {
  const ouvert = await ouvrirSauvegarde(texte, phrase, options);
  if (!ouvert.ok) return ouvert;
  options.surEtape?.('restauration');
  return appliquerRestauration(ouvert.valeur.contenu, utilisateur);
}
