// Asks before leaving a form with unsaved changes.
import { useEffect, useRef } from 'react';

export function DialogueProtection({ resoudre }: { resoudre: (quitter: boolean) => void }) {
  const rester = useRef<HTMLButtonElement>(null);
  useEffect(() => rester.current?.focus(), []);
  return (
    <div className="kovali-fond kovali-fond-modal">
      <div
        className="kovali-dialogue"
        role="dialog"
        aria-modal="true"
        aria-label="Quitter le formulaire en cours"
        data-testid="modal-protection-nav"
      >
        <h2 className="kovali-titre-carte">Modifications non enregistrées</h2>
        <p>
          Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou quitter sans
          enregistrer ?
        </p>
        <div className="kovali-rangee-boutons">
          <button type="button" ref={rester} className="kovali-bouton kovali-bouton-principal" onClick={() => resoudre(false)}>
            Continuer la saisie
          </button>
          <button type="button" className="kovali-bouton kovali-bouton-danger" onClick={() => resoudre(true)}>
            Quitter sans enregistrer
          </button>
        </div>
      </div>
    </div>
  );
}
