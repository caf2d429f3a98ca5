// Settings: the organisation profile, document pictures, orientations, form display and examples.
import { useState } from 'react';
import type { Structure } from '../../profil/structure';
import { useShell } from '../shell/contexte';
import { useEnVue } from '../shell/enVue';
import { Icone } from '../shell/Icone';
import { CarteAffichage } from './CarteAffichage';
import { CarteIdentite } from './CarteIdentite';
import { CarteSauvegardesAuto } from './CarteSauvegardesAuto';
import { CarteVisuels } from './CarteVisuels';
import { CarteOrientation } from './emplacements';
import { enregistrerStructure } from './enregistrerStructure';

interface MessageParametres {
  readonly texte: string;
  readonly erreur: boolean;
}

const RUBRIQUES = [
  ['rubrique-identite', 'Identité'],
  ['rubrique-visuels', 'Visuels A4'],
  ['rubrique-orientation', 'Orientation'],
  ['rubrique-affichage', 'Affichage'],
  ['rubrique-sauvegardes-auto', 'Sauvegardes automatiques'],
] as const;

export function EcranParametres() {
  const shell = useShell();
  const [message, setMessage] = useState<MessageParametres | null>(null);
  // The message shows at the top: a restore or a save confirmed far below brings the view to it.
  const refMessage = useEnVue<HTMLDivElement>(message);
  const signaler = (texte: string, erreur = false) => setMessage({ texte, erreur });
  const enregistrer = (s: Structure, texte?: string) => void enregistrerStructure(shell, s, signaler, texte);

  return (
    <div className="kovali-parametres" data-testid="ecran-parametres">
      {shell.gabarit === 'telephone' && (
        <nav className="kovali-rubriques" aria-label="Rubriques des paramètres">
          {RUBRIQUES.map(([cible, libelle]) => (
            <a key={cible} href={`#${cible}`} className="kovali-lien-rubrique">
              {libelle}
            </a>
          ))}
        </nav>
      )}
      {message && (
        <div className={`kovali-info ${message.erreur ? 'kovali-info-erreur' : 'kovali-info-succes'}`} role="status" ref={refMessage}>
          <span data-testid="message-parametres">{message.texte}</span>
          <button type="button" className="kovali-bouton kovali-bouton-petit" onClick={() => setMessage(null)}>
            <Icone nom="fermer" taille={16} /> Fermer
          </button>
        </div>
      )}
      <CarteIdentite structure={shell.structure} modifier={shell.definirStructure} enregistrer={() => enregistrer(shell.structure)} />
      <CarteVisuels structure={shell.structure} enregistrer={enregistrer} signalerErreur={(t) => signaler(t, true)} />
      <div id="rubrique-orientation" className="kovali-rubrique-orientation">
        {CarteOrientation && <CarteOrientation signaler={(t) => signaler(t)} />}
      </div>
      <CarteAffichage signaler={signaler} />
      <CarteSauvegardesAuto signaler={signaler} />
    </div>
  );
}
