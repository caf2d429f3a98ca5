// What the team screen hands to a panel it places: kept apart from the table of places, which imports the panels.
export interface ProprietesEmplacement {
  /** Writes to the screen's message line. */
  afficher: (texte: string, genre?: 'info' | 'succes' | 'erreur') => void;
}
