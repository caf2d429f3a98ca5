// The module workspace: indicators, the record list, the detail view and the entry form of one module.
// Its state and rules are the workspace store's (storeEspace.ts): this view renders them and dispatches.
import { useEffect, useMemo, useState, useSyncExternalStore, useRef, type ChangeEvent } from 'react';
import type { DroitsRole } from '../../access/droits';
import type { ModuleMetier } from '../../catalogue';
import { ContexteVisiteDocuments, useVisiteDocuments } from '../../documents/etatDocuments';
import { rechercherPays } from '../../profil/pays';
import { useEnVue } from '../shell/enVue';
import { DialogueIncoherence, DialogueProtectionSaisie, Formulaire } from '../formulaire/Formulaire';
import type { RevisionDonnees } from './changements';
import type { EcrituresModule } from './ecritures';
import { etatsListeDe, type EtatsListe } from './etat-liste';
import { lignesAvance as lignesLuesAvance } from './etatEspace';
import type { VueEspaceModule } from './etatSaisie';
import { BROUILLONS_LOCAUX, StoreEspace, type ContexteEspace, type LecturesEspace } from './storeEspace';
import { ligneCompte } from './indicateurs';
import { chargerFiches, chargerPremiereTranche, type TablesExternes } from './lecture';
import { libelleFiche } from './libelle-fiche';
import { MESSAGE_CHARGEMENT } from './messages';
import { LIGNES_PREMIERE_LECTURE } from './ListeModule';
import { VueListe } from './VueListe';
import { DOCUMENTS_ESPACE, type ContexteDocuments, type DocumentsEspace } from './outils-documents';
import { etiquetteFicheCourante } from './suppression';
import { apresAffichage, useFenetreEspace, useListees, useSignauxShell } from './liaisons';
import type { ServicesSortie } from './services-sortie';
import { ConfirmationSuppression, FeuilleActions, VueFiche } from './VueFiche';
import { DialoguesMetier } from '../actions-metier/ActionsMetier';
import './espace.css';

export type { VueEspaceModule } from './etatSaisie';
export type { ServicesSortie } from './services-sortie';

export interface PropsEspace {
  readonly module: ModuleMetier;
  readonly droits: DroitsRole;
  readonly devise: string;
  readonly structure: { readonly nomOrganisme?: string; readonly paysCode?: string };
  readonly formation: boolean;
  /** Whether the phone layout is active (the shell's rule). */
  readonly telephone: boolean;
  /** Where the list states of the session are kept; the workspace keeps its own without one. */
  readonly etatsListe?: EtatsListe;
  readonly ecritures: EcrituresModule;
  readonly services: ServicesSortie;
  readonly tablesExternes?: TablesExternes;
  /** Changes when records were stored from elsewhere (a collaborator's change pulled by the team console). */
  readonly revisionDonnees?: RevisionDonnees;
  readonly documents?: DocumentsEspace;
  readonly onDonneesModifiees: () => void;
  readonly onFormulaireModifie: (modifie: boolean) => void;
  readonly onVue: (vue: VueEspaceModule, titre: string) => void;
  readonly onEntrainer: () => void;
}

export { MESSAGE_AUCUN_RESULTAT, MESSAGE_CHARGEMENT, MESSAGE_CREE, MESSAGE_MODIFIE, MESSAGE_NON_APPLIQUE } from './messages';

const LECTURES: LecturesEspace = {
  chargerFiches,
  chargerPremiereTranche: (module, formation, critere) => chargerPremiereTranche(module, formation, critere, LIGNES_PREMIERE_LECTURE),
  apresAffichage,
};

/** The store's context from the props: what it reads, and what the entry writes with. */
function contexteDe(p: PropsEspace, etatsListe: EtatsListe, rappels: { readonly current: PropsEspace }): ContexteEspace {
  return {
    module: p.module,
    formation: p.formation,
    tablesExternes: p.tablesExternes,
    etatsListe,
    saisie: {
      droits: p.droits,
      devise: p.devise,
      structure: p.structure,
      ecritures: p.ecritures,
      services: p.services,
      brouillons: BROUILLONS_LOCAUX,
      defilement: () => window.scrollY,
      donneesModifiees: () => rappels.current.onDonneesModifiees(),
    },
  };
}

export function EspaceModuleVue(p: PropsEspace) {
  const { module, droits, devise, formation, telephone } = p;
  const indicatif = rechercherPays(p.structure.paysCode ?? '').indicatif;
  const documents = p.documents ?? DOCUMENTS_ESPACE;
  const [etatsPropres] = useState(() => {
    const memoire = new Map<string, unknown>();
    return etatsListeDe(() => memoire);
  });
  const etatsListe = p.etatsListe ?? etatsPropres;
  const rappels = useRef(p);
  rappels.current = p;
  const [store] = useState(() => new StoreEspace(contexteDe(p, etatsListe, rappels), LECTURES, p.revisionDonnees));
  store.definirContexte(contexteDe(p, etatsListe, rappels));
  const etatEspace = useSyncExternalStore(store.abonner, store.lire);
  const { selection, message, saisie } = etatEspace;
  const { vue, formulaire, courante, feuille, suppression, incoherence, garde, enCours } = saisie;
  const fiches = etatEspace.chargees?.fiches ?? null;
  const visite = useVisiteDocuments(module.id);
  const { lire: lireDocuments, recommencer: recommencerDocuments } = visite;
  const refMessage = useEnVue<HTMLDivElement>(message?.n);
  const champRecherche = useRef<HTMLInputElement>(null);

  useEffect(() => {
    store.demarrer();
    return () => store.arreter();
  }, [store]);

  // A new module or mode starts from its list, with the list state it was left in.
  useEffect(() => {
    if (lireDocuments().moduleId !== module.id) recommencerDocuments(module.id);
    void store.ouvrir();
  }, [store, module, formation, lireDocuments, recommencerDocuments, etatsListe]);

  // The snapshot of a collaborator's phone changes under the workspace: reload with it.
  useEffect(() => {
    if (p.tablesExternes && !formation) void store.recharger();
  }, [store, p.tablesExternes, formation]);

  // Records stored by the team console: taken in place or reloaded; an open form is left alone.
  useEffect(() => store.recevoirRevision(p.revisionDonnees), [store, p.revisionDonnees]);

  const edition = formulaire?.id != null;
  useSignauxShell(module, vue, edition, vue === 'formulaire' && formulaire?.modifie === true, rappels);
  useFenetreEspace(store, visite, champRecherche, vue === 'liste' && fiches !== null);

  const { listees, complet, indicateurs } = useListees(module, devise, etatEspace, store);
  // Until the whole load lands, the rows read ahead are shown while the criteria are theirs.
  const lignesAvance = lignesLuesAvance(etatEspace);
  const quitterVue = store.quitterVue;
  const importerCsv = (e: ChangeEvent<HTMLInputElement>) => {
    const fichier = e.target.files?.[0];
    // Cleared so that the same file can be chosen again.
    e.target.value = '';
    return store.importerCsv(fichier);
  };

  const ctxDocuments: ContexteDocuments = {
    module,
    devise,
    telephone,
    afficherMessage: store.afficher,
    partagerWhatsApp: (fiche) => void store.partagerWhatsApp(fiche),
  };
  const lectureSeule = !droits.peutEcrire;
  // A module's own actions write several records at once: only where they are stored here.
  const actionsMetier = droits.peutEcrire && !p.tablesExternes;
  // The selection's documents hold the listed selected records, in the list's order.
  const selectionnees = useMemo(() => (selection.size > 0 ? listees.filter((f) => selection.has(f.id)) : []), [listees, selection]);

  return (
    <ContexteVisiteDocuments.Provider value={visite}>
    <section className="kovali-espace" data-testid={`module-${module.id}`} aria-labelledby={`titre-${module.id}`}>
      {/* A form has one way out, its own "Annuler" beside "Enregistrer": the bar only names it. */}
      {vue !== 'liste' && (
        <div className="kovali-barre-contextuelle" data-testid="barre-contextuelle-module">
          {vue === 'fiche' && (
            <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-retour-vue-module" onClick={quitterVue}>
              ← Retour
            </button>
          )}
          <strong>
            {vue === 'formulaire' ? (edition ? 'Modifier' : 'Nouveau') : 'Fiche'} · {module.objetCentral}
          </strong>
          {vue === 'fiche' && (
            <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-fermer-vue-module" onClick={quitterVue}>
              Fermer
            </button>
          )}
        </div>
      )}

      <header className="kovali-espace-entete">
        <div>
          <h2 id={`titre-${module.id}`}>{module.nom}</h2>
          {vue === 'liste' && complet && <p className="kovali-compte-ligne">{ligneCompte(listees, lectureSeule)}</p>}
          {vue === 'liste' && lignesAvance && <p className="kovali-compte-ligne">{MESSAGE_CHARGEMENT}</p>}
        </div>
        {vue === 'fiche' && !telephone && (
          <button type="button" className="kovali-bouton-secondaire" onClick={quitterVue}>
            Retour à la liste
          </button>
        )}
      </header>

      {message && (
        <div className="kovali-message-info" role="status" data-testid="message-info-module" key={message.n} ref={refMessage}>
          <span>{message.texte}</span>
          {message.annulation && (
            <button type="button" className="kovali-bouton-annuler-suppression" data-testid="annuler-suppression" disabled={enCours} onClick={() => void store.annulerSuppression()}>
              Annuler
            </button>
          )}
          <button type="button" aria-label="Fermer le message" onClick={() => store.envoyer({ type: 'fermer-message' })}>
            Fermer
          </button>
        </div>
      )}

      {vue === 'liste' && (
        <VueListe
          module={module}
          devise={devise}
          indicatif={indicatif}
          telephone={telephone}
          droits={droits}
          documents={documents}
          ctxDocuments={ctxDocuments}
          formation={formation}
          actionsMetier={actionsMetier}
          afficher={store.afficher}
          indicateurs={indicateurs}
          etat={etatEspace}
          listees={listees}
          lignesAvance={lignesAvance}
          selectionnees={selectionnees}
          outilsOuverts={saisie.outilsOuverts}
          basculerOutils={store.basculerOutils}
          champRecherche={champRecherche}
          defilementVise={store.defilementRetour ?? 0}
          store={store}
          actions={{
            importerCsv,
            exporterCsv: () => store.exporterCsv(listees),
            ouvrirNouveau: store.ouvrirNouveau,
            demanderSuppression: store.demanderSuppression,
            ouvrirFiche: store.ouvrirFiche,
            ouvrirEdition: store.ouvrirEdition,
            montrerActions: store.montrerActions,
          }}
        />
      )}

      {vue === 'formulaire' && formulaire && (
        <Formulaire
          module={module}
          devise={devise}
          valeurs={formulaire.valeurs}
          erreurs={formulaire.erreurs}
          refus={formulaire.refus}
          suggestions={saisie.suggestions}
          edition={edition}
          formation={formation}
          enCours={enCours}
          onChange={store.changerChamp}
          onEnregistrer={() => void store.enregistrer()}
          onAnnuler={quitterVue}
          onEntrainer={() => rappels.current.onEntrainer()}
        />
      )}

      {vue === 'fiche' && courante && (
        <VueFiche
          module={module}
          fiche={courante}
          devise={devise}
          indicatif={indicatif}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onSupprimer={() => store.demanderSuppression([courante.id], etiquetteFicheCourante(module.objetCentral))}
          onModifier={() => store.ouvrirEdition(courante)}
          onWhatsApp={() => void store.partagerWhatsApp(courante)}
          outils={documents.outilsFiche?.({ ...ctxDocuments, fiche: courante })}
        />
      )}

      {feuille && (
        <FeuilleActions
          module={module}
          etiquette={libelleFiche(feuille)}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onFermer={() => store.fermer('feuille')}
          onOuvrir={() => store.ouvrirFiche(feuille)}
          onModifier={() => store.ouvrirEdition(feuille)}
          onSupprimer={() => store.demanderSuppression([feuille.id], libelleFiche(feuille))}
          actionsDocuments={documents.actionsLigne?.({ ...ctxDocuments, fiche: feuille, fermer: () => store.fermer('feuille') })}
        />
      )}

      {suppression && (
        <ConfirmationSuppression
          etiquette={suppression.etiquette}
          enCours={enCours}
          onAnnuler={() => store.fermer('suppression')}
          onConfirmer={() => void store.confirmerSuppression()}
        />
      )}

      {incoherence && formulaire && (
        <DialogueIncoherence
          incoherence={incoherence}
          onRevenir={() => store.fermer('incoherence')}
          onConfirmer={() => void store.enregistrer({ statutConfirme: incoherence.statut })}
          onProposer={() => void store.enregistrer({ valeurs: { ...formulaire.valeurs, statut: incoherence.propose } })}
        />
      )}

      {garde && (
        <DialogueProtectionSaisie
          onContinuer={() => store.fermer('garde')}
          onAbandonner={store.revenirListe}
          onEnregistrer={() => void store.enregistrer()}
        />
      )}

      {documents.apercu?.(ctxDocuments)}
      <DialoguesMetier module={module} devise={devise} telephone={telephone} onEcrit={(texte, ok) => void store.actionMetierEcrite(texte, ok)} />
    </section>
    </ContexteVisiteDocuments.Provider>
  );
}

