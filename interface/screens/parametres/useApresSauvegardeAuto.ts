// A screen's reading of the store, done again after every automatic backup.
import { useEffect, useState } from 'react';
import { EVENEMENT_SAUVEGARDE_AUTO_FAITE } from '../../sauvegarde-auto/declencheurs';

/** Calls `lire` now and after every automatic backup, until the component goes. */
export function useApresSauvegardeAuto<T>(lire: () => Promise<T>, actif = true): [T | null, () => void] {
  const [valeur, setValeur] = useState<T | null>(null);
  const [tour, setTour] = useState(0);
  useEffect(() => {
    if (!actif) return;
    let vivant = true;
    const relire = () => void lire().then((v) => vivant && setValeur(v));
    relire();
    window.addEventListener(EVENEMENT_SAUVEGARDE_AUTO_FAITE, relire);
    return () => {
      vivant = false;
      window.removeEventListener(EVENEMENT_SAUVEGARDE_AUTO_FAITE, relire);
    };
    // `lire` is a module function at every caller: only the turn and the switch re-run it.
  }, [actif, tour]);
  return [valeur, () => setTour((t) => t + 1)];
}
