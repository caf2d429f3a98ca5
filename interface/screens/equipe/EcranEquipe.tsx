// The team screen of the owner's device: server controls (filled by the team console), the
// collaborator card, and the sync package controls.
import { useShell } from '../shell/contexte';
import { CarteCollaborateurs } from './CarteCollaborateurs';
import { useConsoleEquipe } from './ConsoleEquipe';
import { EMPLACEMENTS_EQUIPE } from './emplacements';
import './equipe.css';

export function EcranEquipe() {
  const shell = useShell();
  // The message line belongs to the console: what a cycle or a conflict reports waits here.
  const { message, afficher } = useConsoleEquipe();
  if (shell.mode.type !== 'proprietaire' || !shell.droits.peutGererEquipe) return null;
  const Serveur = EMPLACEMENTS_EQUIPE.serveur;
  const PaquetsSync = EMPLACEMENTS_EQUIPE.paquetsSync;
  return (
    <section className="kovali-ecran-equipe" data-testid="ecran-equipe">
      {/* Without a message the live region stays, out of the flow: no empty line above the cards. */}
      <p
        className={message ? `kovali-ligne-message kovali-ligne-message-${message.genre}` : 'kovali-visuellement-cache'}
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
