// The frame's services in a browser: start-up, the idle watches, the phone's poll, the message line's
// timer, theme and form display, window measures and the back action. Each names the key it runs under.
import { CATALOGUE } from '../../catalogue';
import { lireComptes } from '../../access/collaborateurs';
import { decisionDemarrage, LIMITE_INACTIVITE_COLLABORATEUR_MS, lireSession, memoriserSession, oublierSession } from '../../access/session';
import { brancherVeille, VeilleInactivite, type CauseExpiration } from '../../access/veille';
import { stockageLocal } from '../../host/stockage';
import { appliquerAffichageFormulaire, lireAffichageFormulaire } from '../../profil/affichageFormulaire';
import { fusionnerStructure } from '../../profil/structure';
import { brancherSauvegardesAuto } from '../../sauvegarde-auto/declencheurs';
import { CLE_STRUCTURE, compterFichesParGenre, definirUtilisateurCourant, demanderStockagePersistant, lireParametre, ouvrirBase } from '../../store';
import { creerSessionCollaborateur } from '../../team/navigateur';
import { raisonExpiration } from '../comptes/useVeilleSession';
import type { ComptesParModule } from './contexte';
import { idPreferences, type EtatShell, type Fenetre } from './etatShell';
import { CLASSE_CLAVIER_OUVERT, CLASSE_DISPOSITION_TELEPHONE, clavierOuvert, estDispositionTelephone } from './gabarit';
import { detecterModeCollaborateur } from './mode';
import { CLASSE_CALENDRIER, etapeRetour, EVENEMENT_RETOUR, EVENEMENT_RETOUR_CALENDRIER, EVENEMENT_RETOUR_MODULE } from './retour';
import type { DependancesShell, ServiceShell } from './storeShell';
import { appliquerTheme, lireTheme, memoriserTheme } from './theme';

export function mesurerFenetre(): Fenetre {
  const grossier = typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
  return { largeur: window.innerWidth, hauteur: window.innerHeight, grossier };
}

/** Non-training records per module, counted without reading the tables. Unreadable counts as empty. */
async function compterFiches(): Promise<ComptesParModule> {
  const lu = await compterFichesParGenre();
  return Object.fromEntries(CATALOGUE.map((m) => [m.id, lu.ok ? (lu.valeur[m.table]?.reelles ?? 0) : 0]));
}

export function dependancesNavigateur(verrouillagePossible: boolean): DependancesShell {
  return {
    compterFiches,
    lireComptes,
    memoriserSession: (id) => memoriserSession(id),
    oublierSession: () => oublierSession(),
    definirUtilisateurCourant,
    memoriserTheme: (id, theme) => memoriserTheme(stockageLocal(), id, theme),
    // Not returned: Chromium's scrollTo gives a promise.
    defilerHaut: () => {
      window.scrollTo(0, 0);
    },
    verrouillagePossible,
  };
}

const TOUJOURS = 'toujours';

/** Mode, accounts, profile, counts. "/api/wifi/info" is awaited only when a team sign is present. */
const demarrage: ServiceShell = {
  nom: 'demarrage',
  cle: () => TOUJOURS,
  lancer(store) {
    let actif = true;
    void (async () => {
      const detecte = await detecterModeCollaborateur(
        {
          hotePresent: '__KOVALI_HOTE__' in window,
          chemin: window.location.pathname,
          recherche: window.location.search,
          marqueurPresent: document.querySelector('meta[name="kovali-wifi-host"]') !== null,
        },
        (adresse, init) => window.fetch(adresse, init),
      );
      if (!actif) return;
      store.envoyer({ type: 'mode-detecte', mode: detecte });
      if (detecte.type === 'collaborateur') {
        // The owner's start-up (accounts, PIN lock) never runs on a phone.
        const session = creerSessionCollaborateur();
        await session.demarrer();
        if (!actif) return;
        store.envoyer({ type: 'session-collaborateur', session });
        store.envoyer({ type: 'charge' });
        return;
      }
      // The engine may refuse; the settings card then says so and what to do.
      void demanderStockagePersistant();
      // Opened first so that a one-time schema upgrade shows how far it has gone; a failure is
      // reported by the reads that follow.
      await ouvrirBase((progression) => {
        if (actif) store.envoyer({ type: 'mise-a-niveau', progression });
      }).catch(() => {});
      if (!actif) return;
      const lecture = await lireComptes();
      if (!actif) return;
      if (!lecture.ok) {
        store.envoyer({ type: 'erreur-demarrage', message: lecture.message });
        return;
      }
      store.envoyer({ type: 'comptes-lus', comptes: lecture.comptes, decision: decisionDemarrage(lecture.comptes, lireSession()) });
      const profil = await lireParametre(CLE_STRUCTURE);
      if (profil.ok) store.envoyer({ type: 'structure', structure: fusionnerStructure(profil.valeur) });
      const comptes = await compterFiches();
      if (!actif) return;
      store.envoyer({ type: 'comptes-modules', comptes });
      store.envoyer({ type: 'charge' });
    })();
    return () => {
      actif = false;
    };
  },
};

function veille(surExpiration: (cause: CauseExpiration) => void, limiteMs?: number): () => void {
  const v = new VeilleInactivite({ surExpiration, limiteMs });
  v.demarrer();
  const debrancher = brancherVeille(v);
  return () => {
    debrancher();
    v.arreter();
  };
}

/** Inactivity and background lock on the owner's device, restarted at each unlock. */
export const veilleProprietaire: ServiceShell = {
  nom: 'veille-proprietaire',
  cle: (e) => (e.mode.type === 'proprietaire' && e.session.etat === 'ouverte' ? e.session.compte.id : null),
  lancer: (store) => veille((cause) => store.expirer(cause, raisonExpiration(cause))),
};

/** A phone signs out after 5 minutes without a touch, or when it comes back after 5 minutes hidden. */
const veilleCollaborateur: ServiceShell = {
  nom: 'veille-collaborateur',
  cle: (e) => (e.sessionCollaborateur && e.compteCollaborateur ? e.compteCollaborateur.id : null),
  lancer: (store) => veille((cause) => store.expirer(cause, raisonExpiration(cause)), LIMITE_INACTIVITE_COLLABORATEUR_MS),
};

/** The phone follows its session's signed-in account. */
const suiviCollaborateur: ServiceShell = {
  nom: 'suivi-collaborateur',
  cle: (e) => (e.sessionCollaborateur ? TOUJOURS : null),
  lancer(store, etat) {
    const session = etat.sessionCollaborateur!;
    const suivre = () => store.envoyer({ type: 'compte-collaborateur', compte: session.lireEtat().compte });
    const desabonner = session.abonner(suivre);
    suivre();
    return desabonner;
  },
};

/** The phone polls the main device while signed in. */
const sondage: ServiceShell = {
  nom: 'sondage',
  cle: (e) => (e.sessionCollaborateur && e.compteCollaborateur ? e.compteCollaborateur.id : null),
  lancer(_store, etat) {
    const session = etat.sessionCollaborateur!;
    session.demarrerSondage();
    return () => session.arreterSondage();
  },
};

export const DUREE_MESSAGE_MS = 5000;

export const minuterieMessage: ServiceShell = {
  nom: 'minuterie-message',
  cle: (e) => (e.message ? String(e.message.numero) : null),
  lancer(store, etat) {
    const numero = etat.message!.numero;
    const minuterie = setTimeout(() => store.envoyer({ type: 'message-expire', numero }), DUREE_MESSAGE_MS);
    return () => clearTimeout(minuterie);
  },
};

/** Theme and form display follow the signed-in account. */
const themeDuCompte: ServiceShell = {
  nom: 'theme-du-compte',
  cle: (e) => `compte:${idPreferences(e) ?? ''}`,
  lancer(store, etat) {
    store.envoyer({ type: 'theme-lu', theme: lireTheme(stockageLocal(), idPreferences(etat)) });
    return () => undefined;
  },
};

const apparence: ServiceShell = {
  nom: 'apparence',
  cle: (e) => e.theme,
  lancer(_store, etat) {
    appliquerTheme(document.documentElement, etat.theme);
    return () => undefined;
  },
};

const affichageFormulaire: ServiceShell = {
  nom: 'affichage-formulaire',
  cle: (e) => `${idPreferences(e) ?? ''}|${dispositionDe(e)}`,
  lancer(_store, etat) {
    const id = idPreferences(etat);
    const telephone = dispositionDe(etat);
    const env = { stockage: stockageLocal(), dispositionTelephone: telephone, racine: document.documentElement };
    appliquerAffichageFormulaire(lireAffichageFormulaire(id, env), id, env);
    document.documentElement.classList.toggle(CLASSE_DISPOSITION_TELEPHONE, telephone);
    return () => undefined;
  },
};

const dispositionDe = (e: EtatShell): boolean => estDispositionTelephone(e.fenetre.largeur, e.fenetre.hauteur, e.fenetre.grossier);

/** Window size, orientation and on-screen keyboard. */
const fenetre: ServiceShell = {
  nom: 'fenetre',
  cle: () => TOUJOURS,
  lancer(store) {
    let minuterie = 0;
    const evaluer = () => {
      const visible = window.visualViewport?.height ?? window.innerHeight;
      const ouvert = clavierOuvert(window.innerWidth, window.innerHeight, visible, document.activeElement);
      document.documentElement.classList.toggle(CLASSE_CLAVIER_OUVERT, ouvert);
      store.envoyer({ type: 'fenetre', fenetre: mesurerFenetre(), clavier: ouvert });
    };
    const apresSortie = () => {
      window.clearTimeout(minuterie);
      minuterie = window.setTimeout(evaluer, 40);
    };
    evaluer();
    window.addEventListener('resize', evaluer);
    window.addEventListener('orientationchange', evaluer);
    window.visualViewport?.addEventListener('resize', evaluer);
    document.addEventListener('focusin', evaluer);
    document.addEventListener('focusout', apresSortie);
    return () => {
      window.clearTimeout(minuterie);
      window.removeEventListener('resize', evaluer);
      window.removeEventListener('orientationchange', evaluer);
      window.visualViewport?.removeEventListener('resize', evaluer);
      document.removeEventListener('focusin', evaluer);
      document.removeEventListener('focusout', apresSortie);
    };
  },
};

/** The back action, sent by the header's back button and the contextual bars' "Retour". */
const retour: ServiceShell = {
  nom: 'retour',
  cle: () => TOUJOURS,
  lancer(store) {
    const surRetour = () => {
      const etat = store.lire();
      const etape = etapeRetour({
        calendrierOuvert: document.querySelector(`.${CLASSE_CALENDRIER}`) !== null,
        dialogueProtectionOuvert: etat.navigationEnAttente !== null,
        dialogueSauvegardeOuvert: store.dialogueOuvert('sauvegarde') !== undefined,
        conflitsEnAttente: store.dialogueOuvert('conflits') !== undefined,
        tiroirOuvert: etat.tiroir !== null,
      });
      switch (etape) {
        case 'fermer-calendrier':
          window.dispatchEvent(new Event(EVENEMENT_RETOUR_CALENDRIER));
          return;
        case 'annuler-navigation':
          store.envoyer({ type: 'resoudre-navigation', quitter: false });
          return;
        case 'fermer-sauvegarde':
          store.dialogueOuvert('sauvegarde')?.fermer();
          return;
        case 'abandonner-conflits':
          store.dialogueOuvert('conflits')?.fermer();
          return;
        case 'fermer-tiroirs':
          store.envoyer({ type: 'tiroir', tiroir: null });
          return;
        default: {
          const traite = !window.dispatchEvent(new Event(EVENEMENT_RETOUR_MODULE, { cancelable: true }));
          if (!traite) store.revenir();
        }
      }
    };
    window.addEventListener(EVENEMENT_RETOUR, surRetour);
    return () => window.removeEventListener(EVENEMENT_RETOUR, surRetour);
  },
};

/** Automatic backups on the owner's device, once its store is open: at start, on closing, and when a screen asks. */
const sauvegardesAuto: ServiceShell = {
  nom: 'sauvegardes-auto',
  cle: (e) => (e.mode.type === 'proprietaire' && e.demarrage.etat === 'pret' && e.comptesUtilisateurs.length > 0 ? TOUJOURS : null),
  lancer: (store) => brancherSauvegardesAuto({ signaler: (message) => store.afficherMessage(message, 'erreur') }),
};

/** In start order: the theme is read before it is applied. */
export const SERVICES_SHELL: readonly ServiceShell[] = [
  demarrage,
  fenetre,
  themeDuCompte,
  apparence,
  affichageFormulaire,
  suiviCollaborateur,
  veilleProprietaire,
  veilleCollaborateur,
  sondage,
  minuterieMessage,
  retour,
  sauvegardesAuto,
];
