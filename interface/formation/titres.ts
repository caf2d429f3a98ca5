// References and contents of the training titles: a certificate per passed module, the diploma
// once every module is passed.
import type { ModuleMetier } from '../catalogue';
import { DESCRIPTEUR_APPLICATION } from '../descripteur';
import type { TitreFormation } from '../documents/titreFormation';
import type { SuiviModule } from './suivi';

/** The last four digits of an instant in milliseconds: what tells two references of one day apart. */
const quatreDerniersChiffres = (ms: number): string => String(Math.trunc(ms)).padStart(4, '0').slice(-4);

/** "CERT-MZB-MODULE1-4821": fixed at a learner's first attempt at the module. */
export const referenceCertificat = (module: Pick<ModuleMetier, 'id'>, ms: number): string =>
  `${referenceCertificatSansHorodatage(module)}-${quatreDerniersChiffres(ms)}`;

/** Stands in when a passed module has no stored reference (a row written by something else). */
export const referenceCertificatSansHorodatage = (module: Pick<ModuleMetier, 'id'>): string =>
  `CERT-${DESCRIPTEUR_APPLICATION.codeProduit}-${module.id.toUpperCase()}`;

/** "DIPL-MZB-0937": a new one each time the diploma is opened. */
export const referenceDiplome = (ms: number): string => `DIPL-${DESCRIPTEUR_APPLICATION.codeProduit}-${quatreDerniersChiffres(ms)}`;

/** A note shown on a certificate when none is known: the first note that passes. */
const NOTE_CERTIFICAT_PAR_DEFAUT = 16;

export function titreCertificat(apprenant: string, module: Pick<ModuleMetier, 'id' | 'nom'>, suivi: SuiviModule | undefined, aujourdhui: string): TitreFormation {
  return {
    typeTitre: 'certificat',
    apprenant,
    moduleNom: module.nom,
    note: suivi?.note ?? NOTE_CERTIFICAT_PAR_DEFAUT,
    reference: suivi?.reference ?? referenceCertificatSansHorodatage(module),
    dateReussite: suivi?.dateReussite ?? aujourdhui,
    dateDelivrance: suivi?.dateDelivrance ?? aujourdhui,
  };
}

export function titreDiplome(apprenant: string, aujourdhui: string, maintenantMs: number): TitreFormation {
  return { typeTitre: 'diplome', apprenant, reference: referenceDiplome(maintenantMs), dateReussite: aujourdhui, dateDelivrance: aujourdhui };
}
