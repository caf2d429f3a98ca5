// Texts of the deletion confirmation and its outcome.

export const etiquetteSelection = (n: number): string => `${n} élément(s) sélectionné(s)`;
export const etiquetteFicheCourante = (objetCentral: string): string => `cette fiche (${objetCentral})`;
export const messageSuppression = (n: number): string => `${n} élément(s) supprimé(s) définitivement.`;
export const TEXTE_JOURNAL_SUPPRESSION = "Cette opération est enregistrée dans le journal d'audit SHA-256.";

/** How long a deletion can be undone from its message. */
export const DELAI_ANNULATION_MS = 10_000;
export const messageSuppressionAnnulable = (n: number): string => `${n} élément(s) supprimé(s). Vous pouvez annuler pendant quelques secondes.`;
export const messageRestauration = (restaurees: number, dejaPresentes: number): string =>
  `${restaurees} élément(s) restauré(s) à l'identique.` +
  (dejaPresentes > 0 ? ` ${dejaPresentes} élément(s) réenregistré(s) entre-temps laissé(s) tel(s) quel(s).` : '');
