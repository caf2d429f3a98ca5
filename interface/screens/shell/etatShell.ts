// The frame's own state, kept outside React: start-up, the session and its lock, navigation and its
// history, the guard on unsaved forms, training, theme and the message line. `transition` is a pure
// function; what a transition asks of the world comes back as effects that the store carries out.
import type { IdModule } from '../../catalogue';
import type { Compte } from '../../access/compte';
import type { DecisionDemarrage } from '../../access/session';
import type { Structure } from '../../profil/structure';
import { structureParDefaut } from '../../profil/structure';
import type { ProgressionMiseANiveau } from '../../store';
import type { CompteCollaborateur, SessionCollaborateur } from '../../team/session-collaborateur';
import { acteurCollaborateur } from '../rejoindre/useCollaborateur';
import { acteurDuCompte, COMPTE_PROPRIETAIRE_PROVISOIRE, type CompteActeur, type ComptesParModule, type GenreMessage, type VueEspace } from './contexte';
import type { Ecran } from './ecrans';
import { depiler, empiler, entreeDe, type EntreeHistorique } from './historique';
import type { ModeAppareil } from './mode';
import { ecranPermis } from './offre';
import type { Theme } from './theme';

/** The drawer open over the page, if any. */
export type Tiroir = 'modules' | 'plus' | null;

export type Demarrage =
  | { readonly etat: 'en-cours'; readonly miseANiveau: ProgressionMiseANiveau | null }
  | { readonly etat: 'erreur'; readonly message: string }
  | { readonly etat: 'pret' };

/** The owner's session. A lock keeps the account it locked, so its rights still apply to what is shown behind. */
export type SessionShell =
  | { readonly etat: 'fermee' }
  | { readonly etat: 'ouverte'; readonly compte: Compte }
  | { readonly etat: 'verrouillee'; readonly raison: string; readonly compte: Compte | null };

/** A navigation asked for; the guard may hold it until the person answers. */
export type Navigation =
  | { readonly type: 'module'; readonly id: IdModule }
  | { readonly type: 'ecran'; readonly destination: Ecran; readonly reinitialiser: boolean }
  | { readonly type: 'retour'; readonly destination: EntreeHistorique; readonly historique: readonly EntreeHistorique[] };

export interface MessageShell {
  readonly texte: string;
  readonly genre: GenreMessage;
  readonly numero: number;
}

export interface Fenetre {
  readonly largeur: number;
  readonly hauteur: number;
  readonly grossier: boolean;
}

export interface EtatShell {
  readonly demarrage: Demarrage;
  readonly mode: ModeAppareil;
  readonly comptesUtilisateurs: readonly Compte[];
  readonly session: SessionShell;
  readonly sessionCollaborateur: SessionCollaborateur | null;
  readonly compteCollaborateur: CompteCollaborateur | null;
  readonly structure: Structure;
  readonly ecran: Ecran;
  readonly moduleId: IdModule;
  /** Each choice of a module is a new visit of its workspace, even of the module already shown. */
  readonly visiteModule: number;
  readonly historique: readonly EntreeHistorique[];
  readonly formulaireModifie: boolean;
  readonly vueEspace: VueEspace;
  readonly navigationEnAttente: Navigation | null;
  readonly tiroir: Tiroir;
  readonly barreRepliee: boolean;
  readonly theme: Theme;
  readonly formation: boolean;
  readonly comptes: ComptesParModule;
  readonly fenetre: Fenetre;
  readonly clavier: boolean;
  readonly message: MessageShell | null;
  readonly ouvertureJournal: number;
  readonly ouvertureMembres: number;
}

export type ActionShell =
  | { readonly type: 'mise-a-niveau'; readonly progression: ProgressionMiseANiveau }
  | { readonly type: 'erreur-demarrage'; readonly message: string }
  | { readonly type: 'mode-detecte'; readonly mode: ModeAppareil }
  | { readonly type: 'session-collaborateur'; readonly session: SessionCollaborateur }
  | { readonly type: 'comptes-lus'; readonly comptes: readonly Compte[]; readonly decision?: DecisionDemarrage }
  | { readonly type: 'structure'; readonly structure: Structure }
  | { readonly type: 'comptes-modules'; readonly comptes: ComptesParModule }
  | { readonly type: 'charge' }
  | { readonly type: 'naviguer'; readonly navigation: Navigation }
  | { readonly type: 'resoudre-navigation'; readonly quitter: boolean }
  | { readonly type: 'formulaire-modifie'; readonly modifie: boolean }
  | { readonly type: 'vue-espace'; readonly vue: VueEspace }
  | { readonly type: 'tiroir'; readonly tiroir: Tiroir }
  | { readonly type: 'basculer-barre' }
  | { readonly type: 'changer-theme'; readonly theme?: Theme }
  | { readonly type: 'theme-lu'; readonly theme: Theme }
  | { readonly type: 'formation'; readonly actif: boolean }
  | { readonly type: 'demarrer-formation'; readonly moduleId: IdModule }
  | { readonly type: 'ouvrir-session'; readonly compte: Compte }
  | { readonly type: 'verrouiller'; readonly raison: string; readonly verrouillagePossible: boolean }
  | { readonly type: 'compte-collaborateur'; readonly compte: CompteCollaborateur | null }
  | { readonly type: 'message'; readonly texte: string; readonly genre: GenreMessage }
  | { readonly type: 'message-expire'; readonly numero: number }
  | { readonly type: 'fenetre'; readonly fenetre: Fenetre; readonly clavier: boolean };

/** What a transition asks of the world; the store carries them out in order. */
export type EffetShell =
  | { readonly type: 'defiler-haut' }
  | { readonly type: 'recompter' }
  | { readonly type: 'relire-comptes' }
  | { readonly type: 'memoriser-theme'; readonly idPreferences: string | null; readonly theme: Theme }
  | { readonly type: 'utilisateur-courant'; readonly identifiant: string }
  | { readonly type: 'session-ouverte'; readonly compte: Compte }
  | { readonly type: 'session-fermee' }
  | { readonly type: 'deconnecter-collaborateur' };

export interface Transition {
  readonly etat: EtatShell;
  readonly effets: readonly EffetShell[];
}

export const MESSAGE_SANS_PIN = "Aucun code PIN n'est encore défini : la session ne peut pas être verrouillée.";

export function etatInitial(premierModule: IdModule, theme: Theme, fenetre: Fenetre): EtatShell {
  return {
    demarrage: { etat: 'en-cours', miseANiveau: null },
    mode: { type: 'proprietaire' },
    comptesUtilisateurs: [],
    session: { etat: 'fermee' },
    sessionCollaborateur: null,
    compteCollaborateur: null,
    structure: structureParDefaut(),
    ecran: 'accueil',
    moduleId: premierModule,
    visiteModule: 0,
    historique: [],
    formulaireModifie: false,
    vueEspace: 'liste',
    navigationEnAttente: null,
    tiroir: null,
    barreRepliee: false,
    theme,
    formation: false,
    comptes: {},
    fenetre,
    clavier: false,
    message: null,
    ouvertureJournal: 0,
    ouvertureMembres: 0,
  };
}

export const compteCourant = (s: SessionShell): Compte | null => (s.etat === 'fermee' ? null : s.compte);

/** The account the screens act for. */
export function acteurDe(etat: EtatShell): CompteActeur {
  if (etat.mode.type === 'collaborateur') return acteurCollaborateur(etat.compteCollaborateur);
  const compte = compteCourant(etat.session);
  return compte ? acteurDuCompte(compte) : COMPTE_PROPRIETAIRE_PROVISOIRE;
}

export const estCharge = (etat: EtatShell): boolean => etat.demarrage.etat !== 'en-cours';

/** Theme and form display follow the signed-in account; until start-up has read the accounts, the device's own keys. */
export const idPreferences = (etat: EtatShell): string | null => (estCharge(etat) ? acteurDe(etat).id : null);

/** Whether someone is signed in on this device (an owner account, or a collaborator on a phone). */
export const estSigne = (etat: EtatShell): boolean =>
  etat.mode.type === 'collaborateur' ? etat.compteCollaborateur !== null : compteCourant(etat.session) !== null;

const sans = (etat: EtatShell): Transition => ({ etat, effets: [] });

/** Shows a screen: its list view, no drawer, at its top. A success belongs to the screen it was shown on. */
function montrer(etat: EtatShell, ecran: Ecran): EtatShell {
  return {
    ...etat,
    message: etat.message?.genre === 'succes' ? null : etat.message,
    formulaireModifie: false,
    vueEspace: 'liste',
    ecran,
    tiroir: null,
  };
}

function appliquerNavigation(etat: EtatShell, navigation: Navigation): Transition {
  const quittee = entreeDe(etat.ecran, etat.moduleId);
  switch (navigation.type) {
    case 'module': {
      const historique = empiler(etat.historique, quittee, entreeDe('module', navigation.id));
      const suivant = montrer({ ...etat, historique, moduleId: navigation.id, visiteModule: etat.visiteModule + 1 }, 'module');
      return { etat: suivant, effets: [{ type: 'defiler-haut' }] };
    }
    case 'ecran': {
      const { destination } = navigation;
      const historique =
        navigation.reinitialiser || destination === 'accueil' ? [] : empiler(etat.historique, quittee, entreeDe(destination, etat.moduleId));
      let suivant = montrer({ ...etat, historique }, destination);
      const effets: EffetShell[] = [{ type: 'defiler-haut' }];
      if (destination === 'accueil') effets.push({ type: 'recompter' });
      if (destination === 'journal') suivant = { ...suivant, ouvertureJournal: suivant.ouvertureJournal + 1 };
      if (destination === 'membres') suivant = { ...suivant, ouvertureMembres: suivant.ouvertureMembres + 1 };
      if (destination === 'equipe') effets.push({ type: 'relire-comptes' });
      return { etat: suivant, effets };
    }
    case 'retour': {
      const { destination } = navigation;
      const avecModule = destination.moduleId ? { ...etat, moduleId: destination.moduleId } : etat;
      const suivant = montrer({ ...avecModule, historique: navigation.historique }, destination.ecran);
      return { etat: suivant, effets: destination.ecran === 'accueil' ? [{ type: 'defiler-haut' }, { type: 'recompter' }] : [{ type: 'defiler-haut' }] };
    }
  }
}

/** The back action's destination from where the frame stands, or null when back goes nowhere (home with no history). */
export function navigationRetour(etat: EtatShell): Navigation | null {
  const r = depiler(etat.historique, entreeDe(etat.ecran, etat.moduleId));
  return r.bouger ? { type: 'retour', destination: r.destination, historique: r.historique } : null;
}

export function transition(etat: EtatShell, action: ActionShell): Transition {
  switch (action.type) {
    case 'mise-a-niveau':
      return sans(etat.demarrage.etat === 'en-cours' ? { ...etat, demarrage: { etat: 'en-cours', miseANiveau: action.progression } } : etat);
    case 'erreur-demarrage':
      // An unreadable account table is an error, never a device without accounts.
      return sans({ ...etat, demarrage: { etat: 'erreur', message: action.message } });
    case 'mode-detecte':
      return sans({ ...etat, mode: action.mode });
    case 'session-collaborateur':
      return sans({ ...etat, sessionCollaborateur: action.session });
    case 'comptes-lus': {
      const suivant = { ...etat, comptesUtilisateurs: action.comptes };
      const d = action.decision;
      if (d?.etat === 'ouvert') return { etat: { ...suivant, session: { etat: 'ouverte', compte: d.compte } }, effets: [{ type: 'utilisateur-courant', identifiant: d.compte.identifiant }] };
      if (d?.etat === 'verrouille') return sans({ ...suivant, session: { etat: 'verrouillee', raison: d.raison, compte: null } });
      return sans(suivant);
    }
    case 'structure':
      return sans({ ...etat, structure: action.structure });
    case 'comptes-modules':
      return sans({ ...etat, comptes: action.comptes });
    case 'charge':
      return sans(etat.demarrage.etat === 'en-cours' ? { ...etat, demarrage: { etat: 'pret' } } : etat);
    case 'naviguer': {
      const nav = action.navigation;
      if (nav.type === 'ecran' && !ecranPermis(nav.destination, acteurDe(etat).droits, etat.mode)) return sans(etat);
      // The guard: a form with unsaved changes holds the navigation until the person answers.
      if (etat.ecran === 'module' && etat.formulaireModifie) return sans({ ...etat, tiroir: null, navigationEnAttente: nav });
      return appliquerNavigation(etat, nav);
    }
    case 'resoudre-navigation': {
      const attente = etat.navigationEnAttente;
      const suivant = { ...etat, navigationEnAttente: null };
      if (!action.quitter || !attente) return sans(suivant);
      return appliquerNavigation({ ...suivant, formulaireModifie: false }, attente);
    }
    case 'formulaire-modifie':
      return sans(etat.formulaireModifie === action.modifie ? etat : { ...etat, formulaireModifie: action.modifie });
    case 'vue-espace':
      return sans(etat.vueEspace === action.vue ? etat : { ...etat, vueEspace: action.vue });
    case 'tiroir':
      return sans(etat.tiroir === action.tiroir ? etat : { ...etat, tiroir: action.tiroir });
    case 'basculer-barre':
      return sans({ ...etat, barreRepliee: !etat.barreRepliee });
    case 'changer-theme': {
      const theme = action.theme ?? (etat.theme === 'sombre' ? 'clair' : 'sombre');
      return { etat: { ...etat, theme }, effets: [{ type: 'memoriser-theme', idPreferences: idPreferences(etat), theme }] };
    }
    case 'theme-lu':
      return sans(etat.theme === action.theme ? etat : { ...etat, theme: action.theme });
    case 'formation':
      return sans({ ...etat, formation: action.actif });
    case 'demarrer-formation':
      return sans({ ...etat, moduleId: action.moduleId, formation: true });
    case 'ouvrir-session':
      // Unlock always lands on the home screen, whatever was open when it locked.
      return {
        etat: { ...etat, session: { etat: 'ouverte', compte: action.compte }, ecran: 'accueil', historique: [], formulaireModifie: false },
        effets: [{ type: 'session-ouverte', compte: action.compte }, { type: 'relire-comptes' }],
      };
    case 'verrouiller': {
      if (etat.sessionCollaborateur) return { etat: { ...etat, tiroir: null }, effets: [{ type: 'deconnecter-collaborateur' }] };
      if (!action.verrouillagePossible || etat.comptesUtilisateurs.length === 0) return transition(etat, { type: 'message', texte: MESSAGE_SANS_PIN, genre: 'info' });
      return {
        etat: { ...etat, tiroir: null, session: { etat: 'verrouillee', raison: action.raison, compte: compteCourant(etat.session) } },
        effets: [{ type: 'session-fermee' }],
      };
    }
    case 'compte-collaborateur': {
      const avant = etat.compteCollaborateur;
      if (avant === action.compte) return sans(etat);
      const suivant = { ...etat, compteCollaborateur: action.compte };
      // A collaborator who signs in lands on the home screen, whatever was open before the last sign-out.
      if (action.compte !== null && action.compte.id !== avant?.id)
        return sans({ ...suivant, ecran: 'accueil', historique: [], formulaireModifie: false, tiroir: null });
      return sans(suivant);
    }
    case 'message':
      return sans({ ...etat, message: { texte: action.texte, genre: action.genre, numero: (etat.message?.numero ?? 0) + 1 } });
    case 'message-expire':
      return sans(etat.message?.numero === action.numero ? { ...etat, message: null } : etat);
    case 'fenetre': {
      const f = etat.fenetre;
      const memeFenetre = f.largeur === action.fenetre.largeur && f.hauteur === action.fenetre.hauteur && f.grossier === action.fenetre.grossier;
      if (memeFenetre && etat.clavier === action.clavier) return sans(etat);
      return sans({ ...etat, fenetre: memeFenetre ? f : action.fenetre, clavier: action.clavier });
    }
  }
}
