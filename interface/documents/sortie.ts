// Document operations over the output services (save, print, share): export a document as a PDF
// file, print it, export the blank entry sheet and the training titles.
import type { ModuleMetier } from '../catalogue';
import { avecEmpreinteJournal, genererPdf, genererPdfDepuisDefinition } from './generateur';
import { construirePageImpression } from './pageImpression';
import type { Orientation } from './preferences';
import { construireFicheVierge } from './preparation';
import { construireDefinitionTitre, nomFichierTitre } from './titreFormation';
import type { TitreFormation } from './titreFormation';
import { LIBELLE_ORIENTATION } from './types';
import type { DocumentA4, StructureDocument } from './types';

import type { ResultatSortie } from '../host/sorties';

export type { ResultatSortie };

/** The output services of the host layer, handed in by whoever owns them. */
export interface ServicesDocuments {
  enregistrerFichier(nom: string, type: string, base64: string, ouvrirApres?: boolean): Promise<ResultatSortie>;
  imprimerPage(html: string): Promise<ResultatSortie> | ResultatSortie;
  partagerFichier?(nom: string, type: string, base64: string): Promise<ResultatSortie>;
}

export const TYPE_PDF = 'application/pdf';

export function detailErreur(erreur: unknown): string {
  if (erreur instanceof Error) return erreur.message || erreur.name;
  return typeof erreur === 'string' ? erreur : String(erreur);
}

export const messageErreurExport = (erreur: unknown) => `Erreur export PDF : ${detailErreur(erreur)}`;
export const messageErreurImpression = (erreur: unknown) => `Erreur impression : ${detailErreur(erreur)}`;

/** "${message} (Portrait (A4 vertical))": how the workspace reports an output. */
export function avecOrientation(message: string, orientation: Orientation | undefined): string {
  return `${message} (${LIBELLE_ORIENTATION[orientation ?? 'portrait']})`;
}

export function avecExtensionPdf(nom: string): string {
  return nom.toLowerCase().endsWith('.pdf') ? nom : `${nom}.pdf`;
}

/** Generator failures are raised: the caller reports them as "Erreur export PDF : …". */
export async function exporterPdf(doc: DocumentA4, nomFichier: string, services: ServicesDocuments, ouvrirApres = false): Promise<ResultatSortie> {
  const { base64 } = await genererPdf(doc);
  return services.enregistrerFichier(avecExtensionPdf(nomFichier), TYPE_PDF, base64, ouvrirApres);
}

export async function imprimerDocument(doc: DocumentA4, services: ServicesDocuments): Promise<ResultatSortie> {
  const complet = await avecEmpreinteJournal(doc);
  return services.imprimerPage(construirePageImpression({ ...complet, orientation: complet.orientation ?? 'portrait' }));
}

export function nomFichierVierge(module: Pick<ModuleMetier, 'id'>, orientation: Orientation): string {
  return `fiche-vierge-${module.id}-${orientation}.pdf`;
}

export async function exporterFicheVierge(
  module: ModuleMetier,
  structure: StructureDocument,
  orientation: Orientation,
  services: ServicesDocuments,
): Promise<ResultatSortie> {
  return exporterPdf(construireFicheVierge(module, structure, orientation), nomFichierVierge(module, orientation), services, false);
}

export async function exporterTitreFormation(titre: TitreFormation, services: ServicesDocuments): Promise<ResultatSortie> {
  const base64 = await genererPdfDepuisDefinition(construireDefinitionTitre(titre));
  return services.enregistrerFichier(nomFichierTitre(titre), TYPE_PDF, base64, false);
}

/** Export from the workspace under a name a person reads: the saved message with the orientation label, or the failure. */
export async function exporterDepuisEspace(doc: DocumentA4, nomFichier: string, services: ServicesDocuments, ouvrirApres = false): Promise<ResultatSortie> {
  const orientation = doc.orientation ?? 'portrait';
  try {
    const r = await exporterPdf(doc, nomFichier, services, ouvrirApres);
    return { ...r, message: avecOrientation(r.message, orientation) };
  } catch (erreur) {
    return { ok: false, message: messageErreurExport(erreur) };
  }
}

export async function imprimerDepuisEspace(doc: DocumentA4, services: ServicesDocuments): Promise<ResultatSortie> {
  try {
    const r = await imprimerDocument(doc, services);
    return { ...r, message: avecOrientation(r.message, doc.orientation) };
  } catch (erreur) {
    return { ok: false, message: messageErreurImpression(erreur) };
  }
}

export async function ficheViergeDepuisEspace(
  module: ModuleMetier,
  structure: StructureDocument,
  orientation: Orientation,
  services: ServicesDocuments,
): Promise<ResultatSortie> {
  try {
    const r = await exporterFicheVierge(module, structure, orientation, services);
    return { ...r, message: avecOrientation(r.message, orientation) };
  } catch (erreur) {
    return { ok: false, message: messageErreurExport(erreur) };
  }
}
