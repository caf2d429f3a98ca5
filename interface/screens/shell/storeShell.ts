// The frame's store: its state, the effects of its transitions, and what screens ask of it.
import type { IdModule } from '../../catalogue';
import type { Compte } from '../../access/compte';
import type { CauseExpiration } from '../../access/veille';
import type { Resultat } from '../../access/collaborateurs';
import type { CompteActeur, ComptesParModule, DialogueRetour, EtapeRetourExterne, GenreMessage } from './contexte';
import type { Ecran } from './ecrans';
import { acteurDe, navigationRetour, transition, type ActionShell, type EffetShell, type EtatShell } from './etatShell';
import { MagasinEtat, type Service, type Transition } from './magasin';
import type { Theme } from './theme';

/** What the store needs of the world; tests give fakes. */
export interface DependancesShell {
  compterFiches(): Promise<ComptesParModule>;
  lireComptes(): Promise<Resultat<{ comptes: Compte[] }>>;
  memoriserSession(idCompte: string): void;
  oublierSession(): void;
  definirUtilisateurCourant(identifiant: string | null): void;
  memoriserTheme(idPreferences: string | null, theme: Theme): void;
  defilerHaut(): void;
  /** Whether a lock screen is plugged in: without one the session cannot be locked. */
  readonly verrouillagePossible: boolean;
}

export type ServiceShell = Service<EtatShell, StoreShell>;

export class StoreShell extends MagasinEtat<EtatShell, ActionShell, EffetShell> {
  private memoire = new Map<string, unknown>();
  private readonly dialoguesRetour = new Map<EtapeRetourExterne, Set<DialogueRetour>>();

  constructor(
    initial: EtatShell,
    private readonly dependances: DependancesShell,
    services: readonly ServiceShell[],
  ) {
    super(initial, services);
  }

  protected transition(etat: EtatShell, action: ActionShell): Transition<EtatShell, EffetShell> {
    return transition(etat, action);
  }

  private acteurMemorise: { mode: unknown; session: unknown; collaborateur: unknown; acteur: CompteActeur } | null = null;

  /** The account the screens act for; the same object while the session and mode stay, so that screens need not re-render. */
  acteur(): CompteActeur {
    const { mode, session, compteCollaborateur: collaborateur } = this.lire();
    const m = this.acteurMemorise;
    if (m && m.mode === mode && m.session === session && m.collaborateur === collaborateur) return m.acteur;
    const acteur = acteurDe(this.lire());
    this.acteurMemorise = { mode, session, collaborateur, acteur };
    return acteur;
  }

  // --- what screens ask, named as they ask it

  ouvrirModule = (id: IdModule): void => this.envoyer({ type: 'naviguer', navigation: { type: 'module', id } });

  allerA = (destination: Ecran, reinitialiser = false): void =>
    this.envoyer({ type: 'naviguer', navigation: { type: 'ecran', destination, reinitialiser } });

  revenir = (): void => {
    const navigation = navigationRetour(this.lire());
    if (navigation) this.envoyer({ type: 'naviguer', navigation });
  };

  afficherMessage = (texte: string, genre: GenreMessage = 'info'): void => this.envoyer({ type: 'message', texte, genre });

  verrouiller = (raison: string): void =>
    this.envoyer({ type: 'verrouiller', raison, verrouillagePossible: this.dependances.verrouillagePossible });

  ouvrirSession = (compte: Compte): void => this.envoyer({ type: 'ouvrir-session', compte });

  /** A failed read keeps the accounts already known and says so. */
  rechargerComptes = async (): Promise<void> => {
    const lecture = await this.dependances.lireComptes();
    if (lecture.ok) this.envoyer({ type: 'comptes-lus', comptes: lecture.comptes });
    else this.afficherMessage(lecture.message, 'erreur');
  };

  recompter = async (): Promise<void> => {
    this.envoyer({ type: 'comptes-modules', comptes: await this.dependances.compterFiches() });
  };

  /** What screens keep between their visits for the signed-in session; forgotten at a lock or sign-in. */
  memoireSession = (): Map<string, unknown> => this.memoire;

  enregistrerEtapeRetour = (etape: EtapeRetourExterne, dialogue: DialogueRetour): (() => void) => {
    const ensemble = this.dialoguesRetour.get(etape) ?? new Set<DialogueRetour>();
    this.dialoguesRetour.set(etape, ensemble);
    ensemble.add(dialogue);
    return () => {
      ensemble.delete(dialogue);
    };
  };

  dialogueOuvert(etape: EtapeRetourExterne): DialogueRetour | undefined {
    return [...(this.dialoguesRetour.get(etape) ?? [])].find((d) => d.estOuvert());
  }

  /** The idle watch expired: the owner's device locks with the reason, a phone signs out. */
  expirer = (cause: CauseExpiration, raison: string): void => {
    const session = this.lire().sessionCollaborateur;
    if (session) void session.expirer(cause);
    else this.verrouiller(raison);
  };

  protected executer(effet: EffetShell): void {
    const d = this.dependances;
    switch (effet.type) {
      case 'defiler-haut':
        d.defilerHaut();
        return;
      case 'recompter':
        void this.recompter();
        return;
      case 'relire-comptes':
        void this.rechargerComptes();
        return;
      case 'memoriser-theme':
        d.memoriserTheme(effet.idPreferences, effet.theme);
        return;
      case 'utilisateur-courant':
        d.definirUtilisateurCourant(effet.identifiant);
        return;
      case 'session-ouverte':
        d.memoriserSession(effet.compte.id);
        this.memoire = new Map();
        d.definirUtilisateurCourant(effet.compte.identifiant);
        return;
      case 'session-fermee':
        d.oublierSession();
        this.memoire = new Map();
        d.definirUtilisateurCourant(null);
        return;
      case 'deconnecter-collaborateur':
        void this.lire().sessionCollaborateur?.deconnecter();
        return;
    }
  }
}
