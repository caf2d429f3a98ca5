// The home screen's reminder when the last backup is older than a week, or none was ever made.
import { useEffect, useState } from 'react';
import { lireDerniereSauvegardeQuelconque } from '../../sauvegarde-auto/etat';
import { rappelSauvegarde, type RappelSauvegarde as Rappel } from '../../store/sauvegarde';
import { useShell } from '../shell/contexte';
import { Icone } from '../shell/Icone';

export function RappelSauvegarde() {
  const shell = useShell();
  const concerne = shell.mode.type === 'proprietaire' && shell.droits.peutGererParametres;
  const [rappel, setRappel] = useState<Rappel | null>(null);

  useEffect(() => {
    if (!concerne) return;
    let actif = true;
    void lireDerniereSauvegardeQuelconque().then((d) => actif && setRappel(rappelSauvegarde(d, Date.now())));
    return () => {
      actif = false;
    };
  }, [concerne]);

  if (!concerne || !rappel?.enRetard) return null;
  return (
    <div className="kovali-info kovali-info-alerte" role="status" data-testid="rappel-sauvegarde-accueil">
      <span className="kovali-texte-rappel">
        <Icone nom="alerte" /> {rappel.texte}
      </span>
      <button type="button" className="kovali-bouton kovali-bouton-petit" onClick={() => shell.allerA('parametres')}>
        <Icone nom="parametres" taille={16} /> Ouvrir les Paramètres
      </button>
    </div>
  );
}
