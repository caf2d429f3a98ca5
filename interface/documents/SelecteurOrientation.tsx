// Portrait / Paysage choice for a document type.
import type { Orientation } from './preferences';
import { orientationRecommandee } from './preferences';
import { MOT_ORIENTATION } from './types';

export interface ProprietesSelecteur {
  valeur: Orientation;
  typeDocument: string;
  onChange: (o: Orientation) => void;
  compact?: boolean;
  prefixe?: string;
}

export function SelecteurOrientation({ valeur, typeDocument, onChange, compact = false, prefixe = 'orientation' }: ProprietesSelecteur) {
  const bouton = (o: Orientation) => (
    <button
      type="button"
      role="radio"
      aria-checked={valeur === o}
      data-testid={`${prefixe}-${o}`}
      className={valeur === o ? 'kovali-bouton-principal' : 'kovali-bouton-secondaire'}
      onClick={() => onChange(o)}
    >
      {MOT_ORIENTATION[o]}
    </button>
  );
  return (
    <div role="radiogroup" aria-label="Orientation du document A4 (impression et PDF)" data-testid={`${prefixe}-selecteur`} className="kovali-selecteur-orientation">
      <span>Orientation :</span>
      {bouton('portrait')}
      {bouton('landscape')}
      {!compact && <span className="kovali-recommande">(Recommandé : {MOT_ORIENTATION[orientationRecommandee(typeDocument)]})</span>}
    </div>
  );
}
