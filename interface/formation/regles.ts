// The marking rules of the training evaluations and the texts that report them.

export const NB_QUESTIONS = 5;
export const POINTS_PAR_BONNE_REPONSE = 4;
export const NOTE_MAX = NB_QUESTIONS * POINTS_PAR_BONNE_REPONSE;
/** 14 out of 20: at least four right answers. */
export const SEUIL_REUSSITE = 14;

export const estReussie = (note: number | null | undefined): boolean => typeof note === 'number' && note >= SEUIL_REUSSITE;

export const MESSAGE_EVALUATION_INCOMPLETE = `Répondez à l'ensemble des ${NB_QUESTIONS} questions avant de valider votre évaluation.`;
export const MESSAGE_TITRE_GENERE = 'Titre PDF généré.';

export const messageEvaluationReussie = (nom: string, score: number, bonnes: number): string =>
  `Évaluation réussie pour « ${nom} » : ${score}/${NOTE_MAX} (${bonnes}/${NB_QUESTIONS} bonnes réponses). Certificat officiel débloqué !`;

export const messageEvaluationEchouee = (score: number, bonnes: number): string =>
  `Note obtenue : ${score}/${NOTE_MAX} (${bonnes}/${NB_QUESTIONS}). Le seuil requis est de ${SEUIL_REUSSITE}/${NOTE_MAX} — relisez le guide et réessayez.`;
