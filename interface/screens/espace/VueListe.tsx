// The workspace's list view: the cards, the tools, search and filter, the selection bar and the list
// in whichever state its load is (rows read ahead, loading, failed, empty, nothing found, listed).
import { useMemo, useRef, type ChangeEvent, type RefObject } from 'react';
import type { DroitsRole } from '../../access/droits';
import { champStatut, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import { OutilsMetier, SelectionMetier } from '../actions-metier/ActionsMetier';
import type { EtatListe } from './etat-liste';
import type { EtatEspace } from './etatEspace';
import { ListeModule } from './ListeModule';
import type { ContexteDocuments, DocumentsEspace } from './outils-documents';
import type { StoreEspace } from './storeEspace';
import { etiquetteSelection } from './suppression';
import { basculerTri, FILTRE_TOUS } from './tri';
import { MESSAGE_AUCUN_RESULTAT, MESSAGE_CHARGEMENT } from './messages';

/** What the list view asks of the workspace. */
export interface ActionsListe {
  importerCsv(e: ChangeEvent<HTMLInputElement>): Promise<void>;
  exporterCsv(): Promise<void>;
  ouvrirNouveau(): void;
  demanderSuppression(ids: readonly string[], etiquette: string): void;
  ouvrirFiche(fiche: Fiche): void;
  ouvrirEdition(fiche: Fiche): void;
  montrerActions(fiche: Fiche): void;
}

interface ProprietesVueListe {
  readonly module: ModuleMetier;
  readonly devise: string;
  readonly indicatif: string;
  readonly telephone: boolean;
  readonly droits: DroitsRole;
  readonly documents: DocumentsEspace;
  readonly ctxDocuments: ContexteDocuments;
  readonly formation: boolean;
  /** The module's own actions (the draw, Mobile Money…): only where its records are stored here. */
  readonly actionsMetier: boolean;
  afficher(texte: string): void;
  readonly indicateurs: readonly { readonly libelle: string; readonly valeur: string }[];
  readonly etat: EtatEspace;
  readonly listees: readonly Fiche[];
  readonly lignesAvance: readonly Fiche[] | null;
  readonly selectionnees: readonly Fiche[];
  readonly outilsOuverts: boolean;
  readonly basculerOutils: () => void;
  readonly champRecherche: RefObject<HTMLInputElement | null>;
  readonly defilementVise: number;
  readonly store: StoreEspace;
  readonly actions: ActionsListe;
}

export function VueListe(p: ProprietesVueListe) {
  const { module, devise, indicatif, telephone, droits, documents, ctxDocuments, indicateurs, listees, lignesAvance, selectionnees } = p;
  const { outilsOuverts, basculerOutils, champRecherche, defilementVise, store, actions } = p;
  const { critere: etatListe, selection, erreurLecture } = p.etat;
  const fiches = p.etat.chargees?.fiches ?? null;
  // Records stored from elsewhere change the list in place: the rows drawn stay drawn. A new load,
  // search, filter or sort starts again from the first screen.
  const textes = p.etat.chargees?.textes;
  const { recherche, filtre, triColonne, triSens } = etatListe;
  const cleLignes = useMemo(() => ({ textes, recherche, filtre, triColonne, triSens }), [textes, recherche, filtre, triColonne, triSens]);
  const fichierCsv = useRef<HTMLInputElement>(null);
  const triAvantClic = useRef<Pick<EtatListe, 'triColonne' | 'triSens'> | null>(null);
  const statut = champStatut(module);
  const changerListe = (changement: Partial<EtatListe>) => store.changerCritere(changement);
  const chercher = (changement: Partial<EtatListe>) => store.changerCritere(changement, true);
  return (
    <>
      <div className="kovali-kpi-grid">
        {indicateurs.map((ind) => (
          <div className="kovali-kpi" key={ind.libelle}>
            <span className="kovali-kpi-libelle">{ind.libelle}</span>
            <strong className="kovali-kpi-valeur">{ind.valeur}</strong>
          </div>
        ))}
      </div>

      {telephone && (
        <button
          type="button"
          className="kovali-bouton-secondaire kovali-outils-bascule"
          data-testid="btn-outils-mobile"
          aria-expanded={outilsOuverts}
          onClick={basculerOutils}
        >
          {' Outils '}
          {outilsOuverts ? '▴' : '▾'}
        </button>
      )}
      {(!telephone || outilsOuverts) && (
        <div className="kovali-outils" role="group" aria-label="Outils">
          {droits.peutEcrire && (
            <>
              <button type="button" className="kovali-bouton-secondaire" data-testid={`csv-import-${module.id}`} onClick={() => fichierCsv.current?.click()}>
                Importer CSV
              </button>
              <input ref={fichierCsv} type="file" accept=".csv,text/csv" hidden onChange={(e) => void actions.importerCsv(e)} />
            </>
          )}
          <button
            type="button"
            className="kovali-bouton-secondaire"
            data-testid={`csv-export-${module.id}`}
            disabled={listees.length === 0}
            onClick={() => void actions.exporterCsv()}
          >
            CSV
          </button>
          {documents.outilsListe?.({ ...ctxDocuments, listees })}
          <OutilsMetier module={module} formation={p.formation} actif={p.actionsMetier} />
        </div>
      )}

      <div className="kovali-barre-liste">
        <input
          type="search"
          className="kovali-recherche"
          data-testid={`recherche-${module.id}`}
          ref={champRecherche}
          placeholder="Rechercher…"
          aria-label={`Rechercher dans ${module.nom}`}
          aria-keyshortcuts="/"
          value={etatListe.recherche}
          onChange={(e) => chercher({ recherche: e.target.value })}
        />
        {statut && (
          <select
            data-testid={`filtre-${module.id}`}
            aria-label="Filtrer par statut"
            value={etatListe.filtre}
            onChange={(e) => chercher({ filtre: e.target.value })}
          >
            <option value={FILTRE_TOUS}>Tous</option>
            {(statut.options ?? []).map((o) => (
              <option key={o} value={o}>
                {o}
              </option>
            ))}
          </select>
        )}
        {droits.peutEcrire && (
          <button
            type="button"
            className="kovali-bouton-principal kovali-bouton-ajouter"
            data-testid={`ajouter-${module.id}`}
            aria-label={`Ajouter ${module.objetCentral}`}
            aria-keyshortcuts="Control+N"
            title="Nouvelle fiche (Ctrl+N)"
            onClick={actions.ouvrirNouveau}
          >
            +
          </button>
        )}
      </div>

      {selection.size > 0 && (
        <div className="kovali-barre-selection" role="region" aria-label="Sélection">
          {droits.peutSupprimer && (
            <button
              type="button"
              className="kovali-bouton-danger"
              onClick={() => actions.demanderSuppression([...selection], etiquetteSelection(selection.size))}
            >
              Supprimer ({selection.size})
            </button>
          )}
          {documents.outilsSelection?.({ ...ctxDocuments, selectionnees })}
          <SelectionMetier module={module} formation={p.formation} actif={p.actionsMetier} selectionnees={selectionnees} afficher={p.afficher} />
        </div>
      )}

      {lignesAvance ? (
        <ListeModule
          module={module}
          devise={devise}
          indicatif={indicatif}
          listees={lignesAvance}
          partielle
          critere={etatListe}
          selection={selection}
          peutEcrire={droits.peutEcrire}
          telephone={telephone}
          onTrier={(cle) => changerListe(basculerTri(etatListe, cle))}
          onBasculerTout={() => {}}
          onBasculer={(id) => store.envoyer({ type: 'basculer-selection', id })}
          onOuvrir={actions.ouvrirFiche}
          onModifier={actions.ouvrirEdition}
          onActions={actions.montrerActions}
        />
      ) : fiches === null ? (
        <p className="kovali-vide">{MESSAGE_CHARGEMENT}</p>
      ) : erreurLecture !== null ? (
        <div className="kovali-message-info kovali-message-erreur" role="alert" data-testid={`erreur-lecture-${module.id}`}>
          <span>{erreurLecture}</span>
          <button type="button" className="kovali-bouton-secondaire" onClick={() => void store.recharger()}>
            Réessayer
          </button>
        </div>
      ) : fiches.length === 0 ? (
        <div className="kovali-vide">
          <p>Aucun élément enregistré dans {module.nom}.</p>
          {droits.peutEcrire && (
            <button type="button" className="kovali-bouton-principal" onClick={actions.ouvrirNouveau}>
              Créer le premier élément
            </button>
          )}
        </div>
      ) : listees.length === 0 ? (
        <div className="kovali-vide">
          <p>{MESSAGE_AUCUN_RESULTAT}</p>
          <button type="button" className="kovali-bouton-secondaire" onClick={() => changerListe({ recherche: '', filtre: FILTRE_TOUS })}>
            Effacer les filtres
          </button>
        </div>
      ) : (
        <ListeModule
          module={module}
          devise={devise}
          indicatif={indicatif}
          listees={listees}
          cleLignes={cleLignes}
          critere={etatListe}
          defilementVise={defilementVise}
          selection={selection}
          peutEcrire={droits.peutEcrire}
          telephone={telephone}
          onTrier={(cle) => {
            triAvantClic.current = { triColonne: etatListe.triColonne, triSens: etatListe.triSens };
            changerListe(basculerTri(etatListe, cle));
          }}
          onAnnulerTri={() => {
            if (triAvantClic.current) changerListe(triAvantClic.current);
            triAvantClic.current = null;
          }}
          onBasculerTout={() => store.envoyer({ type: 'basculer-tout', listees })}
          onBasculer={(id) => store.envoyer({ type: 'basculer-selection', id })}
          onOuvrir={actions.ouvrirFiche}
          onModifier={actions.ouvrirEdition}
          onActions={actions.montrerActions}
        />
      )}
    
    </>
  );
}
