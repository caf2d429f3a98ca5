// Texts of the deletion confirmation and its outcome.

export const etiquetteSelection = (n: number): string => `${n} élément(s) sélectionné(s)`;
export const etiquetteFicheCourante = (objetCentral: string): string => `cette fiche (${objetCentral})`;
export const messageSuppression = (n: number): string => `${n} élément(s) supprimé(s) définitivement.`;
export const TEXTE_JOURNAL_SUPPRESSION = "Cette opération est enregistrée dans le journal d'audit SHA-256.";
