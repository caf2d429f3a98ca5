// The workspace's list side as pure transitions: a visit's loading (first rows, then the whole load),
// the list's criteria, the selection, changes pulled from elsewhere, and the message line with its
// offer to undo a deletion; and the views and entry over it (etatSaisie.ts). The store (storeEspace.ts)
// runs the reads, the writes and the undo's timer.
import type { Fiche } from '../../store';
import type { ChangementStocke } from '../../team/tirage';
import { appliquerChangements } from './changements';
import type { EtatListe } from './etat-liste';
import { SAISIE_INITIALE, transitionSaisie, type ActionSaisie, type EffetSaisie, type EtatSaisie } from './etatSaisie';
import type { PremiereTranche } from './lecture';
import { basculerSelection, basculerToutSelectionner } from './selection';
import type { CritereListe, TextesRecherche } from './tri';

export interface MessageEspace {
  readonly texte: string;
  readonly n: number;
  /** The records of the deletion this message reports, while it can still be undone. */
  readonly annulation?: readonly Fiche[];
  /** What the message says once the deletion can no longer be undone. */
  readonly apresDelai?: string;
}

export interface Chargees {
  readonly fiches: Fiche[];
  /** The searchable texts of this load's records. */
  readonly textes: TextesRecherche;
}

export interface EtatEspace {
  /** Each opening of a module or mode: a read that lands after the next opening is dropped. */
  readonly ouverture: number;
  readonly critere: EtatListe;
  /** The whole load; until it lands, the first rows read ahead through the store's list index. */
  readonly chargees: Chargees | null;
  readonly tranche: PremiereTranche | null;
  /** A failed read is shown as such: never as an empty module inviting a first record. */
  readonly erreurLecture: string | null;
  readonly selection: ReadonlySet<string>;
  readonly message: MessageEspace | null;
  readonly saisie: EtatSaisie;
}

export type ActionEspace =
  | { readonly type: 'ouvrir'; readonly critere: EtatListe }
  | { readonly type: 'tranche-lue'; readonly ouverture: number; readonly tranche: PremiereTranche | null }
  | {
      readonly type: 'chargement-lu';
      readonly ouverture: number;
      readonly lu: { readonly ok: true; readonly fiches: Fiche[] } | { readonly ok: false; readonly message: string };
      readonly textes: TextesRecherche;
      /** Changes stored while the load read: its read may predate them, so they are laid over it. */
      readonly pendant: readonly ChangementStocke[];
      readonly table: string;
      readonly formation: boolean;
    }
  | { readonly type: 'changements-recus'; readonly changements: readonly ChangementStocke[]; readonly table: string; readonly formation: boolean }
  | { readonly type: 'critere'; readonly critere: EtatListe; readonly effacerCompteRendu: boolean }
  | { readonly type: 'basculer-selection'; readonly id: string }
  | { readonly type: 'basculer-tout'; readonly listees: readonly Fiche[] }
  | { readonly type: 'retirer-selection'; readonly ids: readonly string[] }
  | { readonly type: 'message'; readonly texte: string }
  | { readonly type: 'message-annulable'; readonly texte: string; readonly annulation: readonly Fiche[]; readonly apresDelai: string }
  | { readonly type: 'delai-annulation-ecoule'; readonly n: number }
  | { readonly type: 'effacer-compte-rendu' }
  | { readonly type: 'fermer-message' }
  | { readonly type: 'saisie'; readonly action: ActionSaisie };

export type EffetEspace = EffetSaisie;

const memeCritere = (a: CritereListe, b: CritereListe): boolean =>
  a.recherche === b.recherche && a.filtre === b.filtre && a.triColonne === b.triColonne && a.triSens === b.triSens;

export function etatEspaceInitial(critere: EtatListe): EtatEspace {
  return { ouverture: 0, critere, chargees: null, tranche: null, erreurLecture: null, selection: new Set(), message: null, saisie: SAISIE_INITIALE };
}

/** The rows read ahead, shown until the whole load lands while the criteria are theirs. */
export function lignesAvance(etat: EtatEspace): readonly Fiche[] | null {
  const t = etat.tranche;
  return etat.chargees === null && t && t.lignes.length > 0 && memeCritere(t.critere, etat.critere) ? t.lignes : null;
}

const avecMessage = (etat: EtatEspace, message: Omit<MessageEspace, 'n'>): EtatEspace => ({
  ...etat,
  message: { ...message, n: (etat.message?.n ?? 0) + 1 },
});

export function transitionEspace(etat: EtatEspace, action: ActionEspace): EtatEspace {
  return transitionAvecEffets(etat, action).etat;
}

/** The next state, and what the store is to do besides (the form's draft). */
export function transitionAvecEffets(etat: EtatEspace, action: ActionEspace): { etat: EtatEspace; effets: readonly EffetEspace[] } {
  if (action.type !== 'saisie') return { etat: transitionListe(etat, action), effets: [] };
  const t = transitionSaisie(etat.saisie, action.action);
  return { etat: t.etat === etat.saisie ? etat : { ...etat, saisie: t.etat }, effets: t.effets };
}

function transitionListe(etat: EtatEspace, action: Exclude<ActionEspace, { type: 'saisie' }>): EtatEspace {
  switch (action.type) {
    case 'ouvrir': {
      // The list state as it was left; on a first opening the same object, so that the empty list is not drawn twice.
      const e = etat.critere;
      const critere = memeCritere(e, action.critere) && e.defilement === action.critere.defilement ? e : action.critere;
      return {
        ouverture: etat.ouverture + 1,
        critere,
        chargees: null,
        tranche: null,
        erreurLecture: null,
        selection: etat.selection.size === 0 ? etat.selection : new Set(),
        message: null,
        // A new module or mode starts from its list; the tools stay as folded, a write under way keeps its buttons waiting.
        saisie: { ...SAISIE_INITIALE, outilsOuverts: etat.saisie.outilsOuverts, enCours: etat.saisie.enCours },
      };
    }
    case 'tranche-lue':
      return action.ouverture === etat.ouverture ? { ...etat, tranche: action.tranche } : etat;
    case 'chargement-lu': {
      if (action.ouverture !== etat.ouverture) return etat;
      const { lu, textes } = action;
      if (!lu.ok) return { ...etat, chargees: { fiches: [], textes }, erreurLecture: lu.message };
      const fiches = appliquerChangements(lu.fiches, action.table, action.formation, action.pendant) ?? lu.fiches;
      return { ...etat, chargees: { fiches, textes }, erreurLecture: null };
    }
    case 'changements-recus': {
      const c = etat.chargees;
      const fiches = c && appliquerChangements(c.fiches, action.table, action.formation, action.changements);
      return c && fiches ? { ...etat, chargees: { fiches, textes: c.textes } } : etat;
    }
    case 'critere': {
      // A report belongs to what was on screen: searching clears it; an offer to undo stays its few seconds.
      const message = action.effacerCompteRendu && !etat.message?.annulation ? null : etat.message;
      return { ...etat, critere: action.critere, message };
    }
    case 'basculer-selection':
      return { ...etat, selection: basculerSelection(etat.selection, action.id) };
    case 'basculer-tout':
      return { ...etat, selection: basculerToutSelectionner(etat.selection, action.listees) };
    case 'retirer-selection': {
      if (!action.ids.some((id) => etat.selection.has(id))) return etat;
      const selection = new Set(etat.selection);
      for (const id of action.ids) selection.delete(id);
      return { ...etat, selection };
    }
    case 'message':
      return avecMessage(etat, { texte: action.texte });
    case 'message-annulable':
      return avecMessage(etat, { texte: action.texte, annulation: action.annulation, apresDelai: action.apresDelai });
    case 'delai-annulation-ecoule': {
      const m = etat.message;
      return m?.n === action.n && m.annulation ? { ...etat, message: { texte: m.apresDelai ?? m.texte, n: m.n } } : etat;
    }
    case 'effacer-compte-rendu':
      return etat.message && !etat.message.annulation ? { ...etat, message: null } : etat;
    case 'fermer-message':
      return etat.message ? { ...etat, message: null } : etat;
  }
}

/** What news of records stored elsewhere calls for: nothing, a reload, or taking its changes in place. */
export type DecisionRevision =
  | { readonly type: 'rien' }
  | { readonly type: 'recharger' }
  | { readonly type: 'appliquer'; readonly changements: readonly ChangementStocke[] };

/**
 * The list takes changes in place when it has seen every revision before and their changes are known;
 * else it reloads. On a phone the snapshot itself is reloaded elsewhere.
 */
export function decisionRevision(vue: number, numero: number, changements: readonly ChangementStocke[] | null, externe: boolean): DecisionRevision {
  if (numero === vue || externe) return { type: 'rien' };
  const suivante = numero === vue + 1;
  return suivante && changements ? { type: 'appliquer', changements } : { type: 'recharger' };
}
