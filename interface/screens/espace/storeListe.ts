// The workspace's store, its list side: a visit's reads (first rows, then the whole load in the
// background), news of records stored elsewhere, the list's criteria kept for the session, and the
// undo offer's timer.
import type { ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import type { ChangementStocke } from '../../team/tirage';
import { MagasinEtat, type Service, type Transition } from '../shell/magasin';
import type { RevisionDonnees } from './changements';
import type { EtatListe, EtatsListe } from './etat-liste';
import { decisionRevision, etatEspaceInitial, transitionAvecEffets, type ActionEspace, type EffetEspace, type EtatEspace } from './etatEspace';
import type { ChargementFiches, PremiereTranche, TablesExternes } from './lecture';
import { DELAI_ANNULATION_MS } from './suppression';
import { comparateurListe, fichesTriees, IndexRecherche, TextesRecherche, type CritereListe } from './tri';

// Past this many records changed since the list was last sorted, it is sorted again rather than changed in place.
const CHANGEMENTS_EN_PLACE_MAX = 200;

/** The records `apres` has and `avant` has not, and the reverse; null when more than `maximum` differ. */
function difference(avant: readonly Fiche[], apres: readonly Fiche[], maximum: number): { retirees: Set<Fiche>; ajoutees: Fiche[] } | null {
  if (Math.abs(avant.length - apres.length) > maximum) return null;
  const dansApres = new Set(apres);
  const retirees = new Set<Fiche>();
  for (const f of avant) {
    if (dansApres.has(f)) continue;
    retirees.add(f);
    if (retirees.size > maximum) return null;
  }
  const dansAvant = new Set(avant);
  const ajoutees = apres.filter((f) => !dansAvant.has(f));
  return retirees.size + ajoutees.length > maximum ? null : { retirees, ajoutees };
}

/** What the store reads with; tests give fakes. */
export interface LecturesEspace {
  chargerFiches(module: ModuleMetier, formation: boolean, externes: TablesExternes | undefined, surPage: (page: readonly Fiche[]) => void): Promise<ChargementFiches>;
  chargerPremiereTranche(module: ModuleMetier, formation: boolean, critere: CritereListe): Promise<PremiereTranche | null>;
  /** Resolves once the rows read ahead are on screen. */
  apresAffichage(): Promise<void>;
}

export interface ContexteListe {
  readonly module: ModuleMetier;
  readonly formation: boolean;
  readonly tablesExternes: TablesExternes | undefined;
  readonly etatsListe: EtatsListe;
}

/** A side activity of the workspace: it runs while its key holds, and sends the store its actions. */
export type ServiceEspace = Service<EtatEspace, { envoyer(action: ActionEspace): void }>;

/** An offer to undo a deletion lasts its few seconds, then the message says what was done. */
const delaiAnnulation: ServiceEspace = {
  nom: 'delai-annulation',
  cle: (e) => (e.message?.annulation ? String(e.message.n) : null),
  lancer(store, etat) {
    const n = etat.message!.n;
    const minuterie = setTimeout(() => store.envoyer({ type: 'delai-annulation-ecoule', n }), DELAI_ANNULATION_MS);
    return () => clearTimeout(minuterie);
  },
};

export const SERVICES_ESPACE: readonly ServiceEspace[] = [delaiAnnulation];

/** The list side of the workspace's store; the entry (storeEspace.ts) adds its writes. */
export abstract class StoreListe<C extends ContexteListe> extends MagasinEtat<EtatEspace, ActionEspace, EffetEspace> {
  protected contexte: C;
  /** Changes taken in place while a load reads: its read may predate them. */
  private readonly chargementsEnCours = new Set<ChangementStocke[]>();
  private revisionVue: number;
  /** Where the list is scrolled back to once it is in view again. */
  defilementRetour: number | null = null;
  /** The loaded records sorted and indexed for search, and what they were made from. */
  private liste: { readonly fiches: readonly Fiche[]; readonly textes: TextesRecherche; readonly tri: string; readonly index: IndexRecherche } | null = null;

  constructor(
    contexte: C,
    protected readonly lectures: LecturesEspace,
    revision: RevisionDonnees | undefined,
    services: readonly ServiceEspace[] = SERVICES_ESPACE,
  ) {
    super(etatEspaceInitial(contexte.etatsListe.lire(contexte.module)), services);
    this.contexte = contexte;
    this.revisionVue = revision?.numero ?? 0;
  }

  protected transition(etat: EtatEspace, action: ActionEspace): Transition<EtatEspace, EffetEspace> {
    return transitionAvecEffets(etat, action);
  }

  /** The phone's snapshot may change between visits without a new opening. */
  definirContexte(contexte: C): void {
    this.contexte = contexte;
  }

  /** A new module or mode starts from its list as it was left: its first rows, then the whole load. */
  async ouvrir(): Promise<void> {
    const { module, formation, tablesExternes, etatsListe } = this.contexte;
    this.defilementRetour = etatsListe.lire(module).defilement;
    this.envoyer({ type: 'ouvrir', critere: etatsListe.lire(module) });
    const ouverture = this.lire().ouverture;
    // The snapshot of a phone is in memory already: only the store is worth reading ahead.
    if (!tablesExternes || formation) {
      const tranche = await this.lectures.chargerPremiereTranche(module, formation, this.lire().critere);
      if (ouverture !== this.lire().ouverture) return;
      this.envoyer({ type: 'tranche-lue', ouverture, tranche });
      // The whole load starts once the first rows are on screen: its first page, decoded on the
      // page's thread, would otherwise hold back the frame that shows them.
      if (tranche) await this.lectures.apresAffichage();
      if (ouverture !== this.lire().ouverture) return;
    }
    await this.recharger();
  }

  recharger = async (): Promise<void> => {
    const { module, formation, tablesExternes } = this.contexte;
    const ouverture = this.lire().ouverture;
    const textes = new TextesRecherche();
    const pendant: ChangementStocke[] = [];
    this.chargementsEnCours.add(pendant);
    let lu: ChargementFiches;
    try {
      lu = await this.lectures.chargerFiches(module, formation, tablesExternes, (page) => textes.preparerTout(page));
    } finally {
      this.chargementsEnCours.delete(pendant);
    }
    this.envoyer({ type: 'chargement-lu', ouverture, lu, textes, pendant, table: module.table, formation });
  };

  /** Records stored by the team console: taken in place when the list has seen every revision before, else reloaded. */
  recevoirRevision(revision: RevisionDonnees | undefined): void {
    if (!revision) return;
    const decision = decisionRevision(this.revisionVue, revision.numero, revision.changements, this.contexte.tablesExternes !== undefined);
    this.revisionVue = revision.numero;
    if (decision.type === 'recharger') void this.recharger();
    if (decision.type !== 'appliquer') return;
    // Stored before this news came: a load started since has them, one under way may not.
    for (const pendant of this.chargementsEnCours) pendant.push(...decision.changements);
    const { module, formation } = this.contexte;
    this.envoyer({ type: 'changements-recus', changements: decision.changements, table: module.table, formation });
  }

  /**
   * The loaded records in the list's order, indexed for search. Records changed in place (pulled from
   * the phones) move the list by those records only: the others keep their places and their joined
   * search texts. A new load or another sort orders it all again.
   */
  listeTriee(): IndexRecherche | null {
    const { chargees, critere } = this.lire();
    if (!chargees) return null;
    const { module } = this.contexte;
    const tri = `${module.id}\u0000${critere.triColonne ?? ''}\u0000${critere.triSens}`;
    const l = this.liste;
    if (l && l.fiches === chargees.fiches && l.textes === chargees.textes && l.tri === tri) return l.index;
    const changees = l && l.textes === chargees.textes && l.tri === tri ? difference(l.fiches, chargees.fiches, CHANGEMENTS_EN_PLACE_MAX) : null;
    const index =
      l && changees
        ? l.index.avecChangements(changees.retirees, changees.ajoutees, comparateurListe(module, critere))
        : new IndexRecherche(fichesTriees(module, chargees.fiches, critere), chargees.textes);
    this.liste = { fiches: chargees.fiches, textes: chargees.textes, tri, index };
    return index;
  }

  /** Search, filter and sort are kept for the session; searching clears the last report. */
  changerCritere = (changement: Partial<EtatListe>, effacerCompteRendu = false): void => {
    const { module, etatsListe } = this.contexte;
    this.envoyer({ type: 'critere', critere: etatsListe.memoriser(module, changement), effacerCompteRendu });
  };

  afficher = (texte: string): void => this.envoyer({ type: 'message', texte });

  /** The scroll position to restore once the list shows, given once. */
  prendreDefilementRetour(): number | null {
    const y = this.defilementRetour;
    this.defilementRetour = null;
    return y;
  }
}
