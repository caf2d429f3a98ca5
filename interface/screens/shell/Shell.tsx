// The application frame: start-up, navigation, history, back action, guard, theme and counts.
//
// Where things plug in:
// - a screen's content: its line in COMPOSANTS_ECRANS (composants.tsx); it uses `useShell()`;
// - first-run, lock and join screens: ECRANS_ACCES (composants.tsx), driven by the accounts read at start;
// - the workspace reports `signalerFormulaireModifie`, `signalerVueEspace`, `signalerDonneesModifiees`
//   and handles the cancelable "kovali-back-module" window event;
// - dialogs that take a step of the back action register with `enregistrerEtapeRetour`.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { CATALOGUE, type IdModule } from '../../catalogue';
import type { Compte } from '../../access/compte';
import { publierSiServeurActif } from '../../access/crochets-equipe';
import {
  decisionDemarrage,
  LIMITE_INACTIVITE_COLLABORATEUR_MS,
  lireSession,
  memoriserSession,
  oublierSession,
  RAISONS_VERROUILLAGE,
} from '../../access/session';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { appliquerAffichageFormulaire, lireAffichageFormulaire } from '../../profil/affichageFormulaire';
import { fusionnerStructure, structureParDefaut, type Structure } from '../../profil/structure';
import { CLE_STRUCTURE, compterFichesParGenre, definirUtilisateurCourant, demanderStockagePersistant, lireParametre, ouvrirBase, type ProgressionMiseANiveau } from '../../store';
import { lireComptes } from '../../access/collaborateurs';
import { creerSessionCollaborateur } from '../../team/navigateur';
import type { SessionCollaborateur } from '../../team/session-collaborateur';
import { PontConflitsCollaborateur } from '../rejoindre/PontConflits';
import { acteurCollaborateur, comptesDesTables, useEtatCollaborateur } from '../rejoindre/useCollaborateur';
import { Bannieres } from './Bannieres';
import { BarreContextuelle } from './BarreContextuelle';
import { BarreLaterale } from './BarreLaterale';
import { BarreNavigationBas } from './BarreNavigationBas';
import { COMPOSANTS_ECRANS, ECRANS_ACCES } from './composants';
import {
  acteurDuCompte,
  COMPTE_PROPRIETAIRE_PROVISOIRE,
  ContexteShell,
  type ApiShell,
  type ComptesParModule,
  type DialogueRetour,
  type EtapeRetourExterne,
  type GenreMessage,
  type VueEspace,
  useShell,
} from './contexte';
import { ecranAcces, texteMiseANiveau } from './demarrage';
import { DialogueProtection } from './DialogueProtection';
import { TABLE_ECRANS, type Ecran } from './ecrans';
import { Entete, EnteteAcces } from './Entete';
import { FournisseurEquipe } from '../equipe/ConsoleEquipe';
import {
  CLASSE_CLAVIER_OUVERT,
  CLASSE_DISPOSITION_TELEPHONE,
  clavierOuvert,
  estDispositionTelephone,
  gabaritDe,
} from './gabarit';
import { depiler, empiler, entreeDe, type EntreeHistorique } from './historique';
import { detecterModeCollaborateur, type ModeAppareil } from './mode';
import { ecranPermis } from './offre';
import {
  CLASSE_CALENDRIER,
  etapeRetour,
  EVENEMENT_RETOUR,
  EVENEMENT_RETOUR_CALENDRIER,
  EVENEMENT_RETOUR_MODULE,
  demanderRetour,
} from './retour';
import { appliquerTheme, lireTheme, memoriserTheme, type Theme } from './theme';
import { raisonExpiration, useVeilleSession } from '../comptes/useVeilleSession';
import { TiroirModules } from './TiroirModules';
import { TiroirPlus } from './TiroirPlus';
import { stockageLocal } from '../../host/stockage';

import type { Tiroir } from './etatShell';

function mesurerFenetre() {
  const grossier = typeof window.matchMedia === 'function' && window.matchMedia('(pointer: coarse)').matches;
  return { largeur: window.innerWidth, hauteur: window.innerHeight, grossier };
}

function hotePresent(): boolean {
  return '__KOVALI_HOTE__' in window;
}


/** Non-training records per module, counted without reading the tables. Unreadable counts as empty. */
async function compterFiches(): Promise<ComptesParModule> {
  const lu = await compterFichesParGenre();
  return Object.fromEntries(CATALOGUE.map((m) => [m.id, lu.ok ? (lu.valeur[m.table]?.reelles ?? 0) : 0]));
}

interface MessageShell {
  readonly texte: string;
  readonly genre: GenreMessage;
  readonly numero: number;
}

export function Shell() {
  const premierModule = CATALOGUE[0]?.id ?? 'module1';
  const [charge, setCharge] = useState(false);
  const [miseANiveau, setMiseANiveau] = useState<ProgressionMiseANiveau | null>(null);
  const [erreurDemarrage, setErreurDemarrage] = useState<string | null>(null);
  const [mode, setMode] = useState<ModeAppareil>({ type: 'proprietaire' });
  const [comptesUtilisateurs, setComptesUtilisateurs] = useState<readonly Compte[]>([]);
  const [compteCourant, setCompteCourant] = useState<Compte | null>(null);
  const [verrouille, setVerrouille] = useState(false);
  const [raisonVerrouillage, setRaisonVerrouillage] = useState('');
  const [structure, setStructure] = useState<Structure>(structureParDefaut);
  const [ecran, setEcran] = useState<Ecran>('accueil');
  const [moduleId, setModuleId] = useState<IdModule>(premierModule);
  // Each choice of a module is a new visit of its workspace, even of the module already shown: it
  // comes back to its list (through the guard when a form holds changes).
  const [visiteModule, setVisiteModule] = useState(0);
  const [historique, setHistorique] = useState<readonly EntreeHistorique[]>([]);
  const [formulaireModifie, setFormulaireModifie] = useState(false);
  const [vueEspace, setVueEspace] = useState<VueEspace>('liste');
  const [navigationEnAttente, setNavigationEnAttente] = useState<(() => void) | null>(null);
  const [tiroir, setTiroir] = useState<Tiroir>(null);
  const [barreRepliee, setBarreRepliee] = useState(false);
  const [theme, setTheme] = useState<Theme>(() => lireTheme(stockageLocal(), null));
  const [formation, setFormation] = useState(false);
  const [comptes, setComptes] = useState<ComptesParModule>({});
  const [fenetre, setFenetre] = useState(mesurerFenetre);
  const [clavier, setClavier] = useState(false);
  const [message, setMessage] = useState<MessageShell | null>(null);
  const [ouvertureJournal, setOuvertureJournal] = useState(0);
  const [ouvertureMembres, setOuvertureMembres] = useState(0);
  const [sessionCollaborateur, setSessionCollaborateur] = useState<SessionCollaborateur | null>(null);
  const etatCollaborateur = useEtatCollaborateur(sessionCollaborateur);
  const surTelephoneEquipe = mode.type === 'collaborateur';
  const compteCollaborateur = etatCollaborateur?.compte ?? null;
  const dialoguesRetour = useRef(new Map<EtapeRetourExterne, Set<DialogueRetour>>());
  const memoireSession = useRef(new Map<string, unknown>());

  const compte = useMemo(() => {
    if (surTelephoneEquipe) return acteurCollaborateur(compteCollaborateur);
    return compteCourant ? acteurDuCompte(compteCourant) : COMPTE_PROPRIETAIRE_PROVISOIRE;
  }, [surTelephoneEquipe, compteCollaborateur, compteCourant]);
  // On a phone the profile and the counts come from the main device's snapshot.
  const structureCollaborateur = etatCollaborateur?.structure;
  const structureEnUsage = useMemo(
    () => (surTelephoneEquipe ? fusionnerStructure(structureCollaborateur) : structure),
    [surTelephoneEquipe, structureCollaborateur, structure],
  );
  const tablesCollaborateur = etatCollaborateur?.tables ?? null;
  const comptesEnUsage = useMemo(
    () => (surTelephoneEquipe ? comptesDesTables(tablesCollaborateur) : comptes),
    [surTelephoneEquipe, tablesCollaborateur, comptes],
  );
  const gabarit = gabaritDe(fenetre.largeur);
  const dispositionTelephone = estDispositionTelephone(fenetre.largeur, fenetre.hauteur, fenetre.grossier);

  // The back handler and deferred navigations run later: they read the state of their moment here.
  const etat = useRef({ ecran, moduleId, historique, formulaireModifie, navigationEnAttente, tiroir, compte, mode });
  etat.current = { ecran, moduleId, historique, formulaireModifie, navigationEnAttente, tiroir, compte, mode };

  const recompter = useCallback(async () => {
    setComptes(await compterFiches());
  }, []);

  const afficherMessage = useCallback((texte: string, genre: GenreMessage = 'info') => {
    setMessage((m) => ({ texte, genre, numero: (m?.numero ?? 0) + 1 }));
  }, []);

  useEffect(() => {
    if (!message) return;
    const minuterie = window.setTimeout(() => setMessage(null), 5000);
    return () => window.clearTimeout(minuterie);
  }, [message]);

  // Start-up: mode, accounts, profile, counts. "/api/wifi/info" is awaited only when a team sign is present.
  useEffect(() => {
    let actif = true;
    void (async () => {
      const detecte = await detecterModeCollaborateur(
        {
          hotePresent: hotePresent(),
          chemin: window.location.pathname,
          recherche: window.location.search,
          marqueurPresent: document.querySelector('meta[name="kovali-wifi-host"]') !== null,
        },
        (adresse, init) => window.fetch(adresse, init),
      );
      if (!actif) return;
      setMode(detecte);
      if (detecte.type === 'collaborateur') {
        // The owner's start-up (accounts, PIN lock) never runs on a phone.
        const session = creerSessionCollaborateur();
        await session.demarrer();
        if (!actif) return;
        setSessionCollaborateur(session);
        setCharge(true);
        return;
      }
      if (detecte.type === 'proprietaire') {
        // The engine may refuse; the settings card then says so and what to do.
        void demanderStockagePersistant();
        // Opened first so that a one-time schema upgrade shows how far it has gone; a failure is
        // reported by the reads that follow.
        await ouvrirBase((p) => {
          if (actif) setMiseANiveau(p);
        }).catch(() => {});
        if (!actif) return;
        const lecture = await lireComptes();
        if (!actif) return;
        // An unreadable account table is an error, never a device without accounts (the first-run screen).
        if (!lecture.ok) {
          setErreurDemarrage(lecture.message);
          setCharge(true);
          return;
        }
        const lus = lecture.comptes;
        const decision = decisionDemarrage(lus, lireSession());
        setComptesUtilisateurs(lus);
        if (decision.etat === 'ouvert') {
          setCompteCourant(decision.compte);
          definirUtilisateurCourant(decision.compte.identifiant);
        } else if (decision.etat === 'verrouille') {
          setVerrouille(true);
          setRaisonVerrouillage(decision.raison);
        }
        const profil = await lireParametre(CLE_STRUCTURE);
        if (profil.ok) setStructure(fusionnerStructure(profil.valeur));
      }
      const compte = await compterFiches();
      if (!actif) return;
      setComptes(compte);
      setCharge(true);
    })();
    return () => {
      actif = false;
    };
  }, []);

  // A collaborator who signs in lands on the home screen, whatever was open before the last sign-out,
  // and the poll runs while signed in.
  const idCollaborateur = compteCollaborateur?.id ?? null;
  useEffect(() => {
    if (idCollaborateur === null || !sessionCollaborateur) return;
    setEcran('accueil');
    setHistorique([]);
    setFormulaireModifie(false);
    setTiroir(null);
    sessionCollaborateur.demarrerSondage();
    return () => sessionCollaborateur.arreterSondage();
  }, [idCollaborateur, sessionCollaborateur]);

  // Theme and form display settings follow the signed-in account.
  // Until start-up has read the accounts, only the device's own keys are used.
  const idPreferences = charge ? compte.id : null;

  useEffect(() => {
    setTheme(lireTheme(stockageLocal(), idPreferences));
  }, [idPreferences]);

  useEffect(() => {
    appliquerTheme(document.documentElement, theme);
  }, [theme]);

  useEffect(() => {
    const env = { stockage: stockageLocal(), dispositionTelephone, racine: document.documentElement };
    appliquerAffichageFormulaire(lireAffichageFormulaire(idPreferences, env), idPreferences, env);
    document.documentElement.classList.toggle(CLASSE_DISPOSITION_TELEPHONE, dispositionTelephone);
  }, [idPreferences, dispositionTelephone]);

  // Window size, orientation and on-screen keyboard.
  useEffect(() => {
    let minuterie = 0;
    const evaluer = () => {
      const mesure = mesurerFenetre();
      setFenetre((f) => (f.largeur === mesure.largeur && f.hauteur === mesure.hauteur && f.grossier === mesure.grossier ? f : mesure));
      const visible = window.visualViewport?.height ?? window.innerHeight;
      const ouvert = clavierOuvert(window.innerWidth, window.innerHeight, visible, document.activeElement);
      document.documentElement.classList.toggle(CLASSE_CLAVIER_OUVERT, ouvert);
      setClavier(ouvert);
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
  }, []);

  const garder = useCallback((navigation: () => void) => {
    if (etat.current.ecran === 'module' && etat.current.formulaireModifie) {
      setTiroir(null);
      setNavigationEnAttente(() => navigation);
      return;
    }
    navigation();
  }, []);

  const montrer = useCallback((destination: Ecran) => {
    // A success belongs to the screen it was shown on; an error stays its few seconds.
    setMessage((m) => (m?.genre === 'succes' ? null : m));
    setFormulaireModifie(false);
    setVueEspace('liste');
    setEcran(destination);
    setTiroir(null);
    window.scrollTo(0, 0);
  }, []);

  const ouvrirModule = useCallback(
    (id: IdModule) =>
      garder(() => {
        const { ecran: quitte, moduleId: moduleQuitte } = etat.current;
        setHistorique((h) => empiler(h, entreeDe(quitte, moduleQuitte), entreeDe('module', id)));
        setModuleId(id);
        setVisiteModule((n) => n + 1);
        montrer('module');
      }),
    [garder, montrer],
  );

  const allerA = useCallback(
    (destination: Ecran, reinitialiser = false) => {
      if (!ecranPermis(destination, etat.current.compte.droits, etat.current.mode)) return;
      garder(() => {
        const { ecran: quitte, moduleId: moduleQuitte } = etat.current;
        if (reinitialiser || destination === 'accueil') setHistorique([]);
        else setHistorique((h) => empiler(h, entreeDe(quitte, moduleQuitte), entreeDe(destination, moduleQuitte)));
        montrer(destination);
        if (destination === 'accueil') void recompter();
        if (destination === 'journal') setOuvertureJournal((n) => n + 1);
        if (destination === 'membres') setOuvertureMembres((n) => n + 1);
        if (destination === 'equipe')
          void lireComptes().then((l) => (l.ok ? setComptesUtilisateurs(l.comptes) : afficherMessage(l.message, 'erreur')));
      });
    },
    [garder, montrer, recompter, afficherMessage],
  );

  const revenir = useCallback(() => {
    const { ecran: courant, moduleId: moduleCourant, historique: h } = etat.current;
    const resultat = depiler(h, entreeDe(courant, moduleCourant));
    if (!resultat.bouger) return;
    garder(() => {
      const { destination } = resultat;
      setHistorique(resultat.historique);
      if (destination.moduleId) setModuleId(destination.moduleId);
      montrer(destination.ecran);
      if (destination.ecran === 'accueil') void recompter();
    });
  }, [garder, montrer, recompter]);

  // The back action, sent by the header's back button and the contextual bars' "Retour".
  useEffect(() => {
    const dialogueOuvert = (etape: EtapeRetourExterne) =>
      [...(dialoguesRetour.current.get(etape) ?? [])].find((d) => d.estOuvert());
    const surRetour = () => {
      const etape = etapeRetour({
        calendrierOuvert: document.querySelector(`.${CLASSE_CALENDRIER}`) !== null,
        dialogueProtectionOuvert: etat.current.navigationEnAttente !== null,
        dialogueSauvegardeOuvert: dialogueOuvert('sauvegarde') !== undefined,
        conflitsEnAttente: dialogueOuvert('conflits') !== undefined,
        tiroirOuvert: etat.current.tiroir !== null,
      });
      switch (etape) {
        case 'fermer-calendrier':
          window.dispatchEvent(new Event(EVENEMENT_RETOUR_CALENDRIER));
          return;
        case 'annuler-navigation':
          setNavigationEnAttente(null);
          return;
        case 'fermer-sauvegarde':
          dialogueOuvert('sauvegarde')?.fermer();
          return;
        case 'abandonner-conflits':
          dialogueOuvert('conflits')?.fermer();
          return;
        case 'fermer-tiroirs':
          setTiroir(null);
          return;
        default: {
          const traite = !window.dispatchEvent(new Event(EVENEMENT_RETOUR_MODULE, { cancelable: true }));
          if (!traite) revenir();
        }
      }
    };
    window.addEventListener(EVENEMENT_RETOUR, surRetour);
    return () => window.removeEventListener(EVENEMENT_RETOUR, surRetour);
  }, [revenir]);

  const changerTheme = useCallback(
    (choisi?: Theme) => {
      setTheme((actuel) => {
        const suivant = choisi ?? (actuel === 'sombre' ? 'clair' : 'sombre');
        memoriserTheme(stockageLocal(), idPreferences, suivant);
        return suivant;
      });
    },
    [idPreferences],
  );

  const verrouiller = useCallback(
    (raison: string = RAISONS_VERROUILLAGE.manuel) => {
      if (sessionCollaborateur) {
        setTiroir(null);
        void sessionCollaborateur.deconnecter();
        return;
      }
      if (ECRANS_ACCES.verrouillage === null || comptesUtilisateurs.length === 0) {
        afficherMessage("Aucun code PIN n'est encore défini : la session ne peut pas être verrouillée.", 'info');
        return;
      }
      oublierSession();
      memoireSession.current = new Map();
      definirUtilisateurCourant(null);
      setTiroir(null);
      setVerrouille(true);
      setRaisonVerrouillage(raison);
    },
    [afficherMessage, comptesUtilisateurs.length, sessionCollaborateur],
  );

  // Inactivity and background lock, restarted at each unlock.
  useVeilleSession(mode.type === 'proprietaire' && compteCourant !== null && !verrouille, compteCourant?.id ?? '', (cause) =>
    verrouiller(raisonExpiration(cause)),
  );
  // A phone signs out after 5 minutes without a touch, or when it comes back after 5 minutes hidden.
  useVeilleSession(
    sessionCollaborateur !== null && compteCollaborateur !== null,
    compteCollaborateur?.id ?? '',
    (cause) => void sessionCollaborateur?.expirer(cause),
    LIMITE_INACTIVITE_COLLABORATEUR_MS,
  );

  // A failed read keeps the accounts already known and says so.
  const rechargerComptes = useCallback(async () => {
    const lecture = await lireComptes();
    if (lecture.ok) setComptesUtilisateurs(lecture.comptes);
    else afficherMessage(lecture.message, 'erreur');
  }, [afficherMessage]);


  const api: ApiShell = useMemo(
    () => ({
      mode,
      ecran,
      moduleId,
      historique,
      ouvrirModule,
      memoireSession: () => memoireSession.current,
      visiteModule,
      allerA,
      retour: demanderRetour,
      formulaireModifie,
      signalerFormulaireModifie: setFormulaireModifie,
      vueEspace,
      signalerVueEspace: setVueEspace,
      signalerDonneesModifiees: () => {
        void recompter();
        void publierSiServeurActif(true);
      },
      formation,
      definirFormation: setFormation,
      demarrerFormation: (id: IdModule) => {
        setModuleId(id);
        setFormation(true);
      },
      compte,
      droits: compte.droits,
      comptesUtilisateurs,
      rechargerComptes,
      ouvrirSession: (ouvert: Compte) => {
        memoriserSession(ouvert.id);
        memoireSession.current = new Map();
        definirUtilisateurCourant(ouvert.identifiant);
        setCompteCourant(ouvert);
        setVerrouille(false);
        setRaisonVerrouillage('');
        // Unlock always lands on the home screen, whatever was open when it locked.
        setEcran('accueil');
        setHistorique([]);
        setFormulaireModifie(false);
        void rechargerComptes();
      },
      verrouille,
      raisonVerrouillage,
      verrouiller,
      structure: structureEnUsage,
      definirStructure: setStructure,
      comptes: comptesEnUsage,
      recompter,
      collaborateur: sessionCollaborateur && etatCollaborateur ? { session: sessionCollaborateur, etat: etatCollaborateur } : null,
      theme,
      changerTheme,
      gabarit,
      dispositionTelephone,
      afficherMessage,
      enregistrerEtapeRetour: (etape: EtapeRetourExterne, dialogue: DialogueRetour) => {
        const ensemble = dialoguesRetour.current.get(etape) ?? new Set<DialogueRetour>();
        dialoguesRetour.current.set(etape, ensemble);
        ensemble.add(dialogue);
        return () => {
          ensemble.delete(dialogue);
        };
      },
      ouvertureJournal,
      ouvertureMembres,
    }),
    [
      mode, ecran, moduleId, visiteModule, historique, ouvrirModule, allerA, formulaireModifie, vueEspace, recompter, formation,
      compte, comptesUtilisateurs, rechargerComptes, verrouille, raisonVerrouillage, verrouiller, structureEnUsage, comptesEnUsage,
      theme, changerTheme, gabarit, dispositionTelephone, afficherMessage, ouvertureJournal, ouvertureMembres, sessionCollaborateur, etatCollaborateur,
    ],
  );

  let contenu: ReactNode;
  if (!charge) {
    contenu = (
      <div className="kovali-chargement" role="status" data-testid="chargement-demarrage">
        {miseANiveau ? (
          <div className="kovali-mise-a-niveau">
            <p>{texteMiseANiveau(miseANiveau)}</p>
            <progress max={Math.max(1, miseANiveau.total)} value={miseANiveau.faites} aria-label="Mise à jour de la base de données locale" />
          </div>
        ) : (
          <>Chargement de {DESCRIPTEUR_APPLICATION.nom}...</>
        )}
      </div>
    );
  } else if (erreurDemarrage !== null) {
    contenu = (
      <>
        <EnteteAcces gabarit={gabarit} />
        <main className="kovali-acces">
          <div className="kovali-info kovali-info-erreur" role="alert" data-testid="erreur-demarrage">
            <span>{erreurDemarrage}</span>
            <button type="button" className="kovali-bouton-secondaire" onClick={() => window.location.reload()}>
              Réessayer
            </button>
          </div>
        </main>
      </>
    );
  } else {
    const signe = mode.type === 'collaborateur' ? compteCollaborateur !== null : compteCourant !== null;
    const cle = ecranAcces({ mode, signe, nombreComptes: comptesUtilisateurs.length, verrouille });
    // A start-up screen that is not plugged in lets the frame open for the owner fallback.
    const Acces = cle ? ECRANS_ACCES[cle] : null;
    contenu = Acces ? (
      <>
        <EnteteAcces gabarit={gabarit} />
        <main className="kovali-acces">
          <Acces />
        </main>
      </>
    ) : (
      <Cadre
        tiroir={tiroir}
        setTiroir={setTiroir}
        barreRepliee={barreRepliee}
        basculerBarre={() => setBarreRepliee((r) => !r)}
        clavier={clavier}
        navigationEnAttente={navigationEnAttente}
        resoudreNavigation={(quitter) => {
          const attente = navigationEnAttente;
          setNavigationEnAttente(null);
          if (quitter && attente) {
            setFormulaireModifie(false);
            etat.current = { ...etat.current, formulaireModifie: false };
            attente();
          }
        }}
      />
    );
  }

  return (
    <ContexteShell.Provider value={api}>
      <FournisseurEquipe>
        {sessionCollaborateur && etatCollaborateur && <PontConflitsCollaborateur session={sessionCollaborateur} etat={etatCollaborateur} />}
        {contenu}
        {message && (
          <div className={`kovali-toast kovali-toast-${message.genre}`} role="status" key={message.numero}>
            {message.texte}
          </div>
        )}
      </FournisseurEquipe>
    </ContexteShell.Provider>
  );
}

interface ProprietesCadre {
  readonly tiroir: Tiroir;
  readonly setTiroir: (t: Tiroir) => void;
  readonly barreRepliee: boolean;
  readonly basculerBarre: () => void;
  readonly clavier: boolean;
  readonly navigationEnAttente: (() => void) | null;
  readonly resoudreNavigation: (quitter: boolean) => void;
}

function Cadre({ tiroir, setTiroir, barreRepliee, basculerBarre, clavier, navigationEnAttente, resoudreNavigation }: ProprietesCadre) {
  const shell = useShell();
  // Signed in or unlocked: the frame opens at its top, not where the access screen was scrolled to.
  useLayoutEffect(() => {
    // Not returned: Chromium's scrollTo gives a promise, which React would take for a cleanup.
    window.scrollTo(0, 0);
  }, []);
  const definition = TABLE_ECRANS[shell.ecran];
  const Contenu = COMPOSANTS_ECRANS[shell.ecran];
  const barreBasVisible =
    shell.gabarit === 'telephone' &&
    definition.afficherBarreInferieure &&
    !(shell.ecran === 'module' && shell.vueEspace !== 'liste') &&
    !clavier;
  return (
    <div
      data-historique={shell.historique.length}
      className={`kovali-cadre kovali-cadre-${shell.gabarit}${barreRepliee ? ' kovali-cadre-replie' : ''}${barreBasVisible ? ' kovali-cadre-barre-bas' : ''}`}
    >
      <Bannieres />
      <Entete tiroir={tiroir} setTiroir={setTiroir} barreRepliee={barreRepliee} basculerBarre={basculerBarre} />
      <div className="kovali-corps">
        {shell.gabarit !== 'telephone' && !(shell.gabarit === 'bureau' && barreRepliee) && <BarreLaterale />}
        <main className="kovali-principal" id="contenu-principal">
          {definition.afficherBarreContextuelle && <BarreContextuelle />}
          <Contenu key={shell.ecran === 'module' ? `${shell.moduleId}-${shell.formation}-${shell.visiteModule}` : shell.ecran} />
        </main>
      </div>
      {barreBasVisible && <BarreNavigationBas tiroir={tiroir} setTiroir={setTiroir} />}
      {tiroir === 'modules' && <TiroirModules fermer={() => setTiroir(null)} />}
      {tiroir === 'plus' && <TiroirPlus fermer={() => setTiroir(null)} />}
      {navigationEnAttente && <DialogueProtection resoudre={resoudreNavigation} />}
    </div>
  );
}
