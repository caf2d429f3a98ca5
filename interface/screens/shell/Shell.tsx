// The application frame: renders the shell's store (storeShell.ts) and hands screens its API.
//
// Where things plug in:
// - a screen's content: its line in COMPOSANTS_ECRANS (composants.tsx); it uses `useShell()`;
// - first-run, lock and join screens: ECRANS_ACCES (composants.tsx), driven by the accounts read at start;
// - the workspace reports `signalerFormulaireModifie`, `signalerVueEspace`, `signalerDonneesModifiees`
//   and handles the cancelable "kovali-back-module" window event;
// - dialogs that take a step of the back action register with `enregistrerEtapeRetour`.
import { useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { CATALOGUE, type IdModule } from '../../catalogue';
import { publierSiServeurActif } from '../../access/crochets-equipe';
import { RAISONS_VERROUILLAGE } from '../../access/session';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { fusionnerStructure } from '../../profil/structure';
import { stockageLocal } from '../../host/stockage';
import { PontConflitsCollaborateur } from '../rejoindre/PontConflits';
import { comptesDesTables, useEtatCollaborateur } from '../rejoindre/useCollaborateur';
import { FournisseurEquipe } from '../equipe/ConsoleEquipe';
import { Cadre } from './Cadre';
import { ECRANS_ACCES } from './composants';
import { ContexteShell, type ApiShell } from './contexte';
import { ecranAcces, texteMiseANiveau } from './demarrage';
import { EnteteAcces } from './Entete';
import { estSigne, etatInitial } from './etatShell';
import { gabaritDe, estDispositionTelephone } from './gabarit';
import { demanderRetour } from './retour';
import { dependancesNavigateur, mesurerFenetre, SERVICES_SHELL } from './servicesShell';
import { StoreShell } from './storeShell';
import { lireTheme } from './theme';

function creerStore(): StoreShell {
  const initial = etatInitial(CATALOGUE[0]?.id ?? 'module1', lireTheme(stockageLocal(), null), mesurerFenetre());
  return new StoreShell(initial, dependancesNavigateur(ECRANS_ACCES.verrouillage !== null), SERVICES_SHELL);
}

export function Shell() {
  const [store] = useState(creerStore);
  const etat = useSyncExternalStore(store.abonner, store.lire);
  useEffect(() => {
    store.demarrer();
    return () => store.arreter();
  }, [store]);
  const { sessionCollaborateur, mode, fenetre, message } = etat;
  const etatCollaborateur = useEtatCollaborateur(sessionCollaborateur);
  const surTelephoneEquipe = mode.type === 'collaborateur';
  const compte = store.acteur();
  // On a phone the profile and the counts come from the main device's snapshot.
  const structureCollaborateur = etatCollaborateur?.structure;
  const structureEnUsage = useMemo(
    () => (surTelephoneEquipe ? fusionnerStructure(structureCollaborateur) : etat.structure),
    [surTelephoneEquipe, structureCollaborateur, etat.structure],
  );
  const tablesCollaborateur = etatCollaborateur?.tables ?? null;
  const comptesEnUsage = useMemo(
    () => (surTelephoneEquipe ? comptesDesTables(tablesCollaborateur) : etat.comptes),
    [surTelephoneEquipe, tablesCollaborateur, etat.comptes],
  );
  const gabarit = gabaritDe(fenetre.largeur);
  const dispositionTelephone = estDispositionTelephone(fenetre.largeur, fenetre.hauteur, fenetre.grossier);
  const verrouille = etat.session.etat === 'verrouillee';
  const raisonVerrouillage = etat.session.etat === 'verrouillee' ? etat.session.raison : '';

  const api: ApiShell = useMemo(
    () => ({
      mode,
      ecran: etat.ecran,
      moduleId: etat.moduleId,
      historique: etat.historique,
      ouvrirModule: store.ouvrirModule,
      memoireSession: store.memoireSession,
      visiteModule: etat.visiteModule,
      allerA: store.allerA,
      retour: demanderRetour,
      formulaireModifie: etat.formulaireModifie,
      signalerFormulaireModifie: (modifie: boolean) => store.envoyer({ type: 'formulaire-modifie', modifie }),
      vueEspace: etat.vueEspace,
      signalerVueEspace: (vue) => store.envoyer({ type: 'vue-espace', vue }),
      signalerDonneesModifiees: () => {
        void store.recompter();
        void publierSiServeurActif(true);
      },
      formation: etat.formation,
      definirFormation: (actif: boolean) => store.envoyer({ type: 'formation', actif }),
      demarrerFormation: (moduleId: IdModule) => store.envoyer({ type: 'demarrer-formation', moduleId }),
      compte,
      droits: compte.droits,
      comptesUtilisateurs: etat.comptesUtilisateurs,
      rechargerComptes: store.rechargerComptes,
      ouvrirSession: store.ouvrirSession,
      verrouille,
      raisonVerrouillage,
      verrouiller: (raison: string = RAISONS_VERROUILLAGE.manuel) => store.verrouiller(raison),
      structure: structureEnUsage,
      definirStructure: (structure) => store.envoyer({ type: 'structure', structure }),
      comptes: comptesEnUsage,
      recompter: store.recompter,
      collaborateur: sessionCollaborateur && etatCollaborateur ? { session: sessionCollaborateur, etat: etatCollaborateur } : null,
      theme: etat.theme,
      changerTheme: (theme) => store.envoyer({ type: 'changer-theme', theme }),
      gabarit,
      dispositionTelephone,
      afficherMessage: store.afficherMessage,
      enregistrerEtapeRetour: store.enregistrerEtapeRetour,
      ouvertureJournal: etat.ouvertureJournal,
      ouvertureMembres: etat.ouvertureMembres,
    }),
    [
      store, mode, etat.ecran, etat.moduleId, etat.visiteModule, etat.historique, etat.formulaireModifie, etat.vueEspace, etat.formation,
      compte, etat.comptesUtilisateurs, verrouille, raisonVerrouillage, structureEnUsage, comptesEnUsage, etat.theme, gabarit,
      dispositionTelephone, etat.ouvertureJournal, etat.ouvertureMembres, sessionCollaborateur, etatCollaborateur,
    ],
  );

  let contenu: ReactNode;
  const demarrage = etat.demarrage;
  if (demarrage.etat === 'en-cours') {
    const miseANiveau = demarrage.miseANiveau;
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
  } else if (demarrage.etat === 'erreur') {
    contenu = (
      <>
        <EnteteAcces gabarit={gabarit} />
        <main className="kovali-acces">
          <div className="kovali-info kovali-info-erreur" role="alert" data-testid="erreur-demarrage">
            <span>{demarrage.message}</span>
            <button type="button" className="kovali-bouton-secondaire" onClick={() => window.location.reload()}>
              Réessayer
            </button>
          </div>
        </main>
      </>
    );
  } else {
    const cle = ecranAcces({ mode, signe: estSigne(etat), nombreComptes: etat.comptesUtilisateurs.length, verrouille });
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
        tiroir={etat.tiroir}
        setTiroir={(tiroir) => store.envoyer({ type: 'tiroir', tiroir })}
        barreRepliee={etat.barreRepliee}
        basculerBarre={() => store.envoyer({ type: 'basculer-barre' })}
        clavier={etat.clavier}
        navigationEnAttente={etat.navigationEnAttente !== null}
        resoudreNavigation={(quitter) => store.envoyer({ type: 'resoudre-navigation', quitter })}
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
