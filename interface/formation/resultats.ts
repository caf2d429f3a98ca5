// Evaluation results per learner and module (the formation table): marking, and what the training
// screen loads each time it is shown.
import { CATALOGUE, dateDuJour, type ModuleMetier } from '../catalogue';
import { compterFichesParGenre, dansTransaction, descriptionErreur, enLecture, TABLE_FORMATION } from '../store';
import { detailCorrection, questionsQuiz, type DetailQuestion } from './questions';
import {
  estReussie,
  MESSAGE_EVALUATION_INCOMPLETE,
  messageEvaluationEchouee,
  messageEvaluationReussie,
  NB_QUESTIONS,
  POINTS_PAR_BONNE_REPONSE,
} from './regles';
import { suiviDeLigne, suivisDeLignes, type SuiviModule } from './suivi';
import { referenceCertificat } from './titres';

/** One row of the formation table. */
export interface ResultatFormation {
  id: string;
  apprenant_id: string;
  module_id: string;
  etat: 'reussi' | 'en_cours';
  /** The best score so far, out of 20. */
  note: number;
  date_reussite?: string;
  date_delivrance?: string;
  reference: string;
}

/** Answers by question id ("q1" to "q5"): the index of the chosen option. */
export type ReponsesQuiz = Readonly<Record<string, number | undefined>>;

/**
 * The learner is the signed-in account's full name, so two accounts with the same full name share
 * their results (full names cannot be changed). An empty name falls back to the identifier.
 */
export function apprenantDuCompte(compte: { readonly nomComplet: string; readonly identifiant: string }): string {
  return compte.nomComplet.trim() !== '' ? compte.nomComplet : compte.identifiant;
}

export const idResultat = (apprenant: string, moduleId: string): string => `${apprenant}::${moduleId}`;

export type Correction = { complete: false } | { complete: true; bonnes: number; score: number };

export function corriger(module: Pick<ModuleMetier, 'nom' | 'objetCentral' | 'champs' | 'documents'>, reponses: ReponsesQuiz): Correction {
  const questions = questionsQuiz(module);
  if (questions.filter((q) => typeof reponses[q.id] === 'number').length < NB_QUESTIONS) return { complete: false };
  const bonnes = questions.filter((q) => reponses[q.id] === q.bonneIndex).length;
  return { complete: true, bonnes, score: bonnes * POINTS_PAR_BONNE_REPONSE };
}

/** The stored row after one attempt: the best note, the reference and success dates of the first time they were set. */
export function resultatApresTentative(
  stockee: Readonly<Record<string, unknown>> | undefined,
  apprenant: string,
  module: Pick<ModuleMetier, 'id'>,
  score: number,
  horloge: { readonly ms: number; readonly jour: string },
): ResultatFormation {
  const avant = suiviDeLigne(stockee);
  const meilleure = Math.max(avant.note ?? 0, score);
  const resultat: ResultatFormation = {
    id: idResultat(apprenant, module.id),
    apprenant_id: apprenant,
    module_id: module.id,
    etat: estReussie(meilleure) ? 'reussi' : 'en_cours',
    note: meilleure,
    reference: avant.reference ?? referenceCertificat(module, horloge.ms),
  };
  if (estReussie(meilleure)) {
    resultat.date_reussite = avant.dateReussite ?? horloge.jour;
    resultat.date_delivrance = avant.dateDelivrance ?? horloge.jour;
  } else {
    if (avant.dateReussite) resultat.date_reussite = avant.dateReussite;
    if (avant.dateDelivrance) resultat.date_delivrance = avant.dateDelivrance;
  }
  return resultat;
}

export type ResultatNotation =
  | { ok: true; score: number; bonnes: number; resultat: ResultatFormation; message: string; details: DetailQuestion[] }
  | { ok: false; message: string };

/**
 * Marks one attempt and stores the learner's updated row (read and written in one transaction, so
 * two quick attempts never lose the better note). An incomplete evaluation stores nothing.
 */
export async function noterEvaluation(
  apprenant: string,
  module: ModuleMetier,
  reponses: ReponsesQuiz,
  horloge: { readonly ms: number; readonly jour: string } = { ms: Date.now(), jour: dateDuJour() },
): Promise<ResultatNotation> {
  const correction = corriger(module, reponses);
  if (!correction.complete) return { ok: false, message: MESSAGE_EVALUATION_INCOMPLETE };
  const { score, bonnes } = correction;
  try {
    const resultat = await dansTransaction([TABLE_FORMATION], async (tx) => {
      const table = tx.objectStore(TABLE_FORMATION);
      const stockee = (await table.get(idResultat(apprenant, module.id))) as Record<string, unknown> | undefined;
      const nouveau = resultatApresTentative(stockee, apprenant, module, score, horloge);
      await table.put(nouveau);
      return nouveau;
    });
    const message = estReussie(score) ? messageEvaluationReussie(module.nom, score, bonnes) : messageEvaluationEchouee(score, bonnes);
    return { ok: true, score, bonnes, resultat, message, details: detailCorrection(questionsQuiz(module), reponses) };
  } catch (erreur) {
    return { ok: false, message: `Enregistrement du résultat de l'évaluation impossible : ${descriptionErreur(erreur)}.` };
  }
}

/** What the training screen shows: the learner's follow-up and the practice records of each module. */
export interface EtatFormation {
  readonly suivis: Readonly<Record<string, SuiviModule>>;
  /** Practice records per module id, whoever entered them. */
  readonly pratiques: Readonly<Record<string, number>>;
  /** Modules whose best note reaches the threshold. */
  readonly reussis: number;
}

export type ChargementFormation = { ok: true; etat: EtatFormation } | { ok: false; message: string };

export async function chargerFormation(apprenant: string): Promise<ChargementFormation> {
  let lignes: unknown[];
  try {
    lignes = await enLecture([TABLE_FORMATION], (tx) => tx.objectStore(TABLE_FORMATION).index('apprenant_id').getAll(apprenant));
  } catch (erreur) {
    return { ok: false, message: `Lecture des résultats de formation impossible : ${descriptionErreur(erreur)}.` };
  }
  const comptes = await compterFichesParGenre();
  if (!comptes.ok) return { ok: false, message: comptes.message };
  const suivis = suivisDeLignes(lignes, apprenant);
  return {
    ok: true,
    etat: {
      suivis,
      pratiques: Object.fromEntries(CATALOGUE.map((m) => [m.id, comptes.valeur[m.table]?.formation ?? 0])),
      reussis: CATALOGUE.filter((m) => estReussie(suivis[m.id]?.note)).length,
    },
  };
}
