// Hands the conflicts the main device reported to the conflict window, with the phone's own settlement.
import { useEffect } from 'react';
import { useConflitsSync } from '../equipe/FenetreConflits';
import type { EtatCollaborateur, SessionCollaborateur } from '../../team/session-collaborateur';

export function PontConflitsCollaborateur({ session, etat }: { session: SessionCollaborateur; etat: EtatCollaborateur }) {
  const { ajouterConflits, oublierConflits } = useConflitsSync();
  useEffect(() => {
    if (etat.conflits.length > 0) ajouterConflits(session.prendreConflits(), (conflit, choix) => session.resoudreConflit(conflit, choix));
  }, [etat.conflits, session, ajouterConflits]);
  // A session that ends takes its pending conflicts with it: nothing could send the local version.
  const connecte = etat.compte !== null;
  useEffect(() => {
    if (!connecte) oublierConflits();
  }, [connecte, oublierConflits]);
  return null;
}
