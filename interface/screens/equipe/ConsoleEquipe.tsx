// The team console for the whole frame: it keeps the server fed whichever screen is open, owns the
// team screen's message line and the pending conflicts, and fills the accounts screens' hooks.
// Mounted once by the shell; screens read it with `useConsoleEquipe()`.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { definirCrochetsEquipe } from '../../access/crochets-equipe';
import { lienInvitation } from '../../access/invitation';
import {
  arreterServeurWifi,
  confirmerMutationsWifi,
  demarrerServeurWifi,
  etatServeurWifi,
  majSnapshotWifi,
  revoquerSessionWifi,
  tirerMutationsWifi,
} from '../../host/commandesEquipe';
import { texteErreur, trouverPontHote } from '../../host/pontHote';
import { utilisateurCourant } from '../../store';
import {
  ConsoleEquipe,
  ETAT_SERVEUR_INITIAL,
  type CommandesConsole,
  type EtatConsole,
  type GenreMessageConsole,
  type SessionAffichee,
} from '../../team/console';
import { REVISION_INITIALE, type RevisionDonnees } from '../espace/changements';
import { useShell } from '../shell/contexte';
import { FournisseurConflits } from './FenetreConflits';
import { definirInvitationAffichee, invitationAffichee } from './invitation-affichee';
import { stockageLocal } from '../../host/stockage';

export interface MessageEquipe {
  readonly texte: string;
  readonly genre: GenreMessageConsole;
  readonly numero: number;
}

export interface ApiConsoleEquipe {
  readonly etat: EtatConsole;
  /** The team screen's message line: each new message replaces the previous one. */
  readonly message: MessageEquipe | null;
  afficher(texte: string, genre?: GenreMessageConsole): void;
  basculer(): void;
  revoquer(session: SessionAffichee): void;
}

const ETAT_INITIAL: EtatConsole = { serveur: ETAT_SERVEUR_INITIAL, basculeEnCours: false, modificationsEnAttente: 0 };

const ContexteConsole = createContext<ApiConsoleEquipe | null>(null);
/** Apart from the console's status, so that lists re-render only when records were stored. */
const ContexteRevisionDonnees = createContext<RevisionDonnees>(REVISION_INITIALE);

/** Outside the frame (a screen rendered alone in a test) the console is stopped and silent. */
const API_ABSENTE: ApiConsoleEquipe = {
  etat: ETAT_INITIAL,
  message: null,
  afficher: () => undefined,
  basculer: () => undefined,
  revoquer: () => undefined,
};

export function useConsoleEquipe(): ApiConsoleEquipe {
  return useContext(ContexteConsole) ?? API_ABSENTE;
}

/** Bumped when pulled changes (or a settled conflict) were stored: lists of the local store reload. */
export function useRevisionDonneesEquipe(): RevisionDonnees {
  return useContext(ContexteRevisionDonnees);
}

const COMMANDES_HOTE: CommandesConsole = {
  demarrer: demarrerServeurWifi,
  arreter: arreterServeurWifi,
  etat: etatServeurWifi,
  majSnapshot: majSnapshotWifi,
  tirer: tirerMutationsWifi,
  confirmer: confirmerMutationsWifi,
  revoquer: revoquerSessionWifi,
};

export function FournisseurEquipe({ children }: { children: ReactNode }) {
  const shell = useShell();
  const proprietaire = shell.mode.type === 'proprietaire';
  const [etat, setEtat] = useState<EtatConsole>(ETAT_INITIAL);
  const [message, setMessage] = useState<MessageEquipe | null>(null);
  const [revisionDonnees, setRevisionDonnees] = useState<RevisionDonnees>(REVISION_INITIALE);
  const consoleRef = useRef<ConsoleEquipe | null>(null);
  const shellRef = useRef(shell);
  shellRef.current = shell;

  const afficher = useCallback((texte: string, genre: GenreMessageConsole = 'info') => {
    setMessage((avant) => ({ texte, genre, numero: (avant?.numero ?? 0) + 1 }));
  }, []);

  useEffect(() => {
    if (!proprietaire) return;
    const c = new ConsoleEquipe({
      commandes: COMMANDES_HOTE,
      hotePresent: () => trouverPontHote() !== null,
      utilisateur: utilisateurCourant,
      structure: () => shellRef.current.structure,
      surEtat: setEtat,
      surMessage: afficher,
      surDonnees: (changements) => {
        void shellRef.current.recompter();
        setRevisionDonnees((r) => ({ numero: r.numero + 1, changements }));
      },
      surComptes: () => void shellRef.current.rechargerComptes(),
      surDemarrage: (urlBase) => {
        const affichee = invitationAffichee();
        if (affichee) definirInvitationAffichee({ ...affichee, lien_local: lienInvitation(urlBase, affichee.code) });
      },
      stockage: stockageLocal(),
      texteErreur,
    });
    consoleRef.current = c;
    definirCrochetsEquipe({
      serveurActif: () => c.serveurActif(),
      urlBase: () => c.etat().serveur.url_base || null,
      publier: () => c.publier(),
      tirer: () => c.cycle(),
    });
    void c.demarrer();
    return () => {
      c.detruire();
      definirCrochetsEquipe(null);
      consoleRef.current = null;
      setEtat(ETAT_INITIAL);
    };
  }, [proprietaire, afficher]);

  const api = useMemo<ApiConsoleEquipe>(
    () => ({
      etat,
      message,
      afficher,
      basculer: () => void consoleRef.current?.basculer(),
      revoquer: (session) => void consoleRef.current?.revoquer(session),
    }),
    [etat, message, afficher],
  );

  // A settlement is told on the team screen, and as a passing notice when another screen is open.
  const direResolution = useCallback(
    (texte: string, genre: 'succes' | 'erreur') => {
      afficher(texte, genre);
      if (shellRef.current.ecran !== 'equipe') shellRef.current.afficherMessage(texte, genre);
    },
    [afficher],
  );
  const apresResolution = useCallback(() => setRevisionDonnees((r) => ({ numero: r.numero + 1, changements: null })), []);

  return (
    <ContexteConsole.Provider value={api}>
      <ContexteRevisionDonnees.Provider value={revisionDonnees}>
        <FournisseurConflits afficher={direResolution} apresResolution={apresResolution}>
          {children}
        </FournisseurConflits>
      </ContexteRevisionDonnees.Provider>
    </ContexteConsole.Provider>
  );
}
