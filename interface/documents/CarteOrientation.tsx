// Settings card: the default orientation of each document type, stored at once, and the reset.
import { useState } from 'react';
import { SelecteurOrientation } from './SelecteurOrientation';
import { enregistrerOrientation, lirePreferencesOrientation, reinitialiserOrientations } from './preferences';
import type { Orientation } from './preferences';
import { MOT_ORIENTATION } from './types';

const TYPES = [
  { type: 'fiche', titre: 'Fiches individuelles', message: 'Orientation des fiches individuelles enregistrée' },
  { type: 'liste', titre: 'États récapitulatifs & tableaux', message: 'Orientation des états récapitulatifs enregistrée' },
  { type: 'vierge', titre: 'Fiches vierges terrain (PDF)', message: 'Orientation des fiches vierges enregistrée' },
] as const;

export const MESSAGE_ORIENTATIONS_RETABLIES =
  'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).';

export function CarteOrientation({ signaler }: { signaler: (message: string) => void }) {
  // Read afresh each time the screen opens.
  const [prefs, setPrefs] = useState(lirePreferencesOrientation);
  const choisir = (type: (typeof TYPES)[number], o: Orientation) => {
    setPrefs(enregistrerOrientation(type.type, o));
    signaler(`${type.message} : ${MOT_ORIENTATION[o]}.`);
  };
  return (
    <section className="kovali-carte" data-testid="bloc-orientation-parametres" aria-labelledby="titre-orientation">
      <h2 className="kovali-titre-carte" id="titre-orientation">
        Orientation par défaut des impressions et exports PDF
      </h2>
      <p>
        Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous pouvez aussi la modifier à tout
        moment juste avant d'imprimer ou d'exporter.
      </p>
      {TYPES.map((t) => (
        <div key={t.type} className="kovali-ligne-orientation">
          <strong>{t.titre}</strong>{' '}
          <SelecteurOrientation valeur={prefs[t.type]} typeDocument={t.type} prefixe={`param-orientation-${t.type}`} onChange={(o) => choisir(t, o)} />
        </div>
      ))}
      <button
        type="button"
        className="kovali-bouton-secondaire"
        data-testid="btn-reset-orientation"
        onClick={() => {
          setPrefs(reinitialiserOrientations());
          signaler(MESSAGE_ORIENTATIONS_RETABLIES);
        }}
      >
        Rétablir les recommandations (Portrait / Paysage)
      </button>
    </section>
  );
}
