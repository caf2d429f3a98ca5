// Training: evaluation questions, marking and results per learner, and the certificates and diploma.
export * from './regles';
export { detailCorrection, questionsQuiz, nomDocumentModule } from './questions';
export type { DetailQuestion, QuestionQuiz, ModuleQuiz } from './questions';
export {
  apprenantDuCompte,
  chargerFormation,
  corriger,
  idResultat,
  noterEvaluation,
  resultatApresTentative,
} from './resultats';
export { suivisDeLignes } from './suivi';
export type { ChargementFormation, EtatFormation, ReponsesQuiz, ResultatFormation, ResultatNotation } from './resultats';
export type { SuiviModule } from './suivi';
export { referenceCertificat, referenceCertificatSansHorodatage, referenceDiplome, titreCertificat, titreDiplome } from './titres';
export { libellesChampsAide, documentAide } from './aide';
