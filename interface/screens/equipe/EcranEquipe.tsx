// The team screen of the owner's device: server controls (filled by the team console), the
// collaborator card, and the sync package controls.
import { useState } from 'react';
import { useShell } from '../shell/contexte';
import { CarteCollaborateurs } from './CarteCollaborateurs';
import { EMPLACEMENTS_EQUIPE, type ProprietesEmplacement } from './emplacements';
import './equipe.css';

interface MessageEquipe {
  texte: string;
  genre: 'info' | 'succes' | 'erreur';
  numero: number;
}

export function EcranEquipe() {
  const shell = useShell();
  const [message, setMessage] = useState<MessageEquipe | null>(null);
  if (shell.mode.type !== 'proprietaire' || !shell.droits.peutGererEquipe) return null;
  const afficher: ProprietesEmplacement['afficher'] = (texte, genre = 'info') =>
    setMessage((avant) => ({ texte, genre, numero: (avant?.numero ?? 0) + 1 }));
  const Serveur = EMPLACEMENTS_EQUIPE.serveur;
  const PaquetsSync = EMPLACEMENTS_EQUIPE.paquetsSync;
  return (
    <section className="kovali-ecran-equipe" data-testid="ecran-equipe">
      <p
        className={`kovali-ligne-message${message ? ` kovali-ligne-message-${message.genre}` : ''}`}
        role="status"
        data-testid="message-equipe"
        key={message?.numero}
      >
        {message?.texte ?? ''}
      </p>
      {Serveur && <Serveur afficher={afficher} />}
      <CarteCollaborateurs afficher={afficher} />
      {PaquetsSync && <PaquetsSync afficher={afficher} />}
    </section>
  );
}
