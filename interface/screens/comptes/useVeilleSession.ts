// Runs the inactivity and background watch while a session is open.
import { useEffect, useRef } from 'react';
import { RAISONS_VERROUILLAGE } from '../../access/session';
import { brancherVeille, VeilleInactivite, type CauseExpiration } from '../../access/veille';

/**
 * Started at each unlock (a new `cleSession`), stopped at each lock. On the owner's device the
 * expiry locks with its reason; a collaborator device passes its own limit and expiry.
 */
export function useVeilleSession(
  ouverte: boolean,
  cleSession: string,
  expirer: (cause: CauseExpiration) => void,
  limiteMs?: number,
): void {
  const rappel = useRef(expirer);
  rappel.current = expirer;
  useEffect(() => {
    if (!ouverte) return undefined;
    const veille = new VeilleInactivite({ surExpiration: (cause) => rappel.current(cause), limiteMs });
    veille.demarrer();
    const debrancher = brancherVeille(veille);
    return () => {
      debrancher();
      veille.arreter();
    };
  }, [ouverte, cleSession, limiteMs]);
}

export function raisonExpiration(cause: CauseExpiration): string {
  return cause === 'inactivite' ? RAISONS_VERROUILLAGE.inactivite : RAISONS_VERROUILLAGE.arrierePlan;
}
