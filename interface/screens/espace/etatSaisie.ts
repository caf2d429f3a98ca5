// The workspace's views and entry as pure transitions: which view is shown (list, form, record), the
// form with its errors and its automatic next session, the guard over unsaved changes, the status check,
// the deletion's confirmation, the row's action sheet and the tools. The store (storeEspace.ts) runs
// the writes, the draft's storage and the reads the form needs.
import {
  appliquerCalculs,
  coherenceStatut,
  prochaineSeance,
  rythmeDuGroupe,
  texteDe,
  valeursInitiales,
  verifierChamp,
  verifierFiche,
  type CoherenceStatut,
  type ModuleMetier,
  type ValeursFiche,
} from '../../catalogue';
import { telephonesUniformes } from '../../profil/telephone';
import type { Fiche } from '../../store';
import { valeursNouvelleFiche } from '../formulaire/brouillon';

export type VueEspaceModule = 'liste' | 'formulaire' | 'fiche';

export interface EtatFormulaire {
  readonly valeurs: Record<string, unknown>;
  readonly id: string | null;
  readonly versionBase: number | null;
  readonly erreurs: Readonly<Record<string, string>>;
  /** Counts the saves refused for field errors: each brings the first of them into view. */
  readonly refus: number;
  /** Whether "Prochaine séance" follows the session date and the group's rhythm (until typed into). */
  readonly echeanceAuto: boolean;
  readonly modifie: boolean;
}

export type Incoherence = Extract<CoherenceStatut, { coherent: false }>;

export interface SuppressionEnAttente {
  readonly ids: readonly string[];
  readonly etiquette: string;
}

export interface EtatSaisie {
  readonly vue: VueEspaceModule;
  readonly formulaire: EtatFormulaire | null;
  /** The dialog asking whether to leave a form with unsaved changes. */
  readonly garde: boolean;
  readonly incoherence: Incoherence | null;
  readonly suppression: SuppressionEnAttente | null;
  /** The record the detail view shows. */
  readonly courante: Fiche | null;
  /** The record whose action sheet is open. */
  readonly feuille: Fiche | null;
  readonly outilsOuverts: boolean;
  /** The directory's names the form suggests, by field. */
  readonly suggestions: Readonly<Record<string, readonly string[]>>;
  /** A write is under way: its buttons wait. */
  readonly enCours: boolean;
}

export const SAISIE_INITIALE: EtatSaisie = Object.freeze({
  vue: 'liste',
  formulaire: null,
  garde: false,
  incoherence: null,
  suppression: null,
  courante: null,
  feuille: null,
  outilsOuverts: false,
  suggestions: Object.freeze({}),
  enCours: false,
});

/** What checking the form before a write decided. */
export type IssueVerification =
  | { readonly type: 'refus-droits' }
  | { readonly type: 'erreurs'; readonly valeurs: Record<string, unknown>; readonly erreurs: Readonly<Record<string, string>> }
  | { readonly type: 'incoherence'; readonly incoherence: Incoherence }
  | { readonly type: 'ecrire'; readonly valeurs: Record<string, unknown>; readonly fiche: Record<string, unknown> };

export type ActionSaisie =
  | { readonly type: 'formulaire-ouvert'; readonly formulaire: EtatFormulaire }
  | { readonly type: 'fiche-ouverte'; readonly fiche: Fiche }
  | { readonly type: 'liste-revenue' }
  | {
      readonly type: 'champ';
      readonly module: ModuleMetier;
      readonly cle: string;
      readonly valeur: unknown;
      readonly groupes: readonly ValeursFiche[];
    }
  | { readonly type: 'groupes-lus'; readonly groupes: readonly ValeursFiche[] }
  | { readonly type: 'suggestions-lues'; readonly suggestions: Readonly<Record<string, readonly string[]>> }
  | { readonly type: 'quitter' }
  | { readonly type: 'garde-fermee' }
  | { readonly type: 'incoherence-fermee' }
  | { readonly type: 'verifie'; readonly issue: IssueVerification }
  | { readonly type: 'ecriture-refusee'; readonly valeurs: Record<string, unknown> }
  | { readonly type: 'enregistree'; readonly fiche: Fiche }
  | { readonly type: 'en-cours'; readonly enCours: boolean }
  | { readonly type: 'suppression-demandee'; readonly ids: readonly string[]; readonly etiquette: string }
  | { readonly type: 'suppression-fermee' }
  | { readonly type: 'feuille'; readonly fiche: Fiche | null }
  | { readonly type: 'basculer-outils' }
  | { readonly type: 'outils-fermes' };

/** What the form's transitions ask the store to do besides. */
export type EffetSaisie = { readonly type: 'ecrire-brouillon'; readonly valeurs: Readonly<Record<string, unknown>> };

export const CLE_ECHEANCE = 'date_echeance';

/** Modules whose records carry a session date, its group and the next session. */
export const aEcheance = (module: ModuleMetier): boolean =>
  ['date_seance', 'nom_groupe', CLE_ECHEANCE].every((cle) => module.champs.some((c) => c.cle === cle));

/** The values with the next session the session date and the group's rhythm give (unchanged when the date is not a real one). */
export function avecEcheance(valeurs: Record<string, unknown>, groupes: readonly ValeursFiche[]): Record<string, unknown> {
  const suivante = prochaineSeance(texteDe(valeurs.date_seance), rythmeDuGroupe(groupes, texteDe(valeurs.nom_groupe)));
  return suivante === null ? valeurs : { ...valeurs, [CLE_ECHEANCE]: suivante };
}

/** A new record's form: the module's initial values under what the draft kept. */
export function formulaireNouveau(
  module: ModuleMetier,
  brouillon: Readonly<Record<string, unknown>> | null,
  groupes: readonly ValeursFiche[],
): EtatFormulaire {
  const initiales = appliquerCalculs(module, valeursInitiales(module));
  let valeurs = appliquerCalculs(module, valeursNouvelleFiche(module.champs.map((c) => c.cle), initiales, brouillon));
  // A draft's next session that is not the one its session date gives was typed: it stays.
  const calculee = avecEcheance(valeurs, groupes);
  const gardee = texteDe(brouillon?.[CLE_ECHEANCE]).trim();
  const echeanceAuto = aEcheance(module) && (gardee === '' || gardee === calculee[CLE_ECHEANCE]);
  if (echeanceAuto) valeurs = calculee;
  return { valeurs, id: null, versionBase: null, erreurs: {}, refus: 0, echeanceAuto, modifie: false };
}

/** A stored record's form: its values as stored, written over the version it was read at. */
export function formulaireEdition(module: ModuleMetier, fiche: Fiche): EtatFormulaire {
  const valeurs: Record<string, unknown> = {};
  for (const c of module.champs) valeurs[c.cle] = fiche[c.cle] ?? '';
  const version = typeof fiche.version_enregistrement === 'number' ? fiche.version_enregistrement : 1;
  return { valeurs, id: fiche.id, versionBase: version, erreurs: {}, refus: 0, echeanceAuto: false, modifie: false };
}

function champChange(f: EtatFormulaire, a: Extract<ActionSaisie, { type: 'champ' }>): EtatFormulaire {
  const { module, cle, valeur } = a;
  const echeanceAuto = f.echeanceAuto && cle !== CLE_ECHEANCE;
  let valeurs = appliquerCalculs(module, { ...f.valeurs, [cle]: valeur });
  if (echeanceAuto) valeurs = avecEcheance(valeurs, a.groupes);
  // An error goes as soon as its field holds a value that may be saved; none is added while typing.
  const champ = module.champs.find((c) => c.cle === cle);
  let erreurs = f.erreurs;
  if (erreurs[cle] && champ && verifierChamp(champ, valeur) === undefined) {
    const autres = { ...erreurs };
    delete autres[cle];
    erreurs = autres;
  }
  return { ...f, valeurs, erreurs, echeanceAuto, modifie: true };
}

/**
 * What a save of `valeurs` comes to before anything is written: refused for the role, kept open with
 * its field errors, stopped on a status its amounts contradict (unless that status is `statutConfirme`,
 * the one the user chose to keep), or the record to write.
 */
export function verifierEnregistrement(
  module: ModuleMetier,
  valeursSaisies: Readonly<Record<string, unknown>>,
  id: string | null,
  c: { readonly peutEcrire: boolean; readonly devise: string; readonly indicatif: string; readonly statutConfirme?: string },
): IssueVerification {
  if (!c.peutEcrire) return { type: 'refus-droits' };
  const valeurs = appliquerCalculs(module, valeursSaisies);
  const verification = verifierFiche(module, valeurs);
  if (!verification.ok) return { type: 'erreurs', valeurs, erreurs: verification.erreurs };
  const coherence = coherenceStatut(module, valeurs, c.devise);
  if (!coherence.coherent && coherence.statut !== c.statutConfirme) return { type: 'incoherence', incoherence: coherence };
  const fiche: Record<string, unknown> = { ...telephonesUniformes(module.champs, valeurs, c.indicatif), est_exemple: false };
  if (id !== null) fiche.id = id;
  return { type: 'ecrire', valeurs, fiche };
}

const versListe = (s: EtatSaisie): EtatSaisie => ({ ...s, vue: 'liste', formulaire: null, garde: false, suggestions: SAISIE_INITIALE.suggestions });

function apresVerification(s: EtatSaisie, issue: IssueVerification): EtatSaisie {
  const f = s.formulaire;
  switch (issue.type) {
    case 'refus-droits':
      return { ...s, garde: false, incoherence: null };
    case 'erreurs':
      return f ? { ...s, garde: false, incoherence: null, formulaire: { ...f, valeurs: issue.valeurs, erreurs: issue.erreurs, refus: f.refus + 1 } } : s;
    case 'incoherence':
      return { ...s, garde: false, incoherence: issue.incoherence };
    case 'ecrire':
      return { ...s, incoherence: null };
  }
}

export function transitionSaisie(s: EtatSaisie, action: ActionSaisie): { etat: EtatSaisie; effets: readonly EffetSaisie[] } {
  if (action.type !== 'champ') return { etat: saisieSuivante(s, action), effets: [] };
  const f = s.formulaire;
  if (!f) return { etat: s, effets: [] };
  const formulaire = champChange(f, action);
  // Only a new record has a draft: a stored one is its own.
  const effets: EffetSaisie[] = f.id === null ? [{ type: 'ecrire-brouillon', valeurs: formulaire.valeurs }] : [];
  return { etat: { ...s, formulaire }, effets };
}

function saisieSuivante(s: EtatSaisie, action: Exclude<ActionSaisie, { type: 'champ' }>): EtatSaisie {
  switch (action.type) {
    case 'formulaire-ouvert':
      return { ...s, vue: 'formulaire', formulaire: action.formulaire, feuille: null, garde: false, suggestions: SAISIE_INITIALE.suggestions };
    case 'fiche-ouverte':
      return { ...s, vue: 'fiche', courante: action.fiche, feuille: null };
    case 'liste-revenue':
      return versListe(s);
    case 'groupes-lus': {
      const f = s.formulaire;
      return f?.echeanceAuto ? { ...s, formulaire: { ...f, valeurs: avecEcheance(f.valeurs, action.groupes) } } : s;
    }
    case 'suggestions-lues':
      return s.vue === 'formulaire' ? { ...s, suggestions: action.suggestions } : s;
    case 'quitter':
      // Unsaved changes are asked about first; anything else goes straight back to the list.
      return s.vue === 'formulaire' && s.formulaire?.modifie ? { ...s, garde: true } : versListe(s);
    case 'garde-fermee':
      return s.garde ? { ...s, garde: false } : s;
    case 'incoherence-fermee':
      return s.incoherence ? { ...s, incoherence: null } : s;
    case 'verifie':
      return apresVerification(s, action.issue);
    case 'ecriture-refusee':
      return s.formulaire ? { ...s, garde: false, formulaire: { ...s.formulaire, valeurs: action.valeurs, erreurs: {} } } : s;
    case 'enregistree':
      return { ...s, courante: action.fiche };
    case 'en-cours':
      return s.enCours === action.enCours ? s : { ...s, enCours: action.enCours };
    case 'suppression-demandee':
      return { ...s, feuille: null, suppression: { ids: action.ids, etiquette: action.etiquette } };
    case 'suppression-fermee':
      return s.suppression ? { ...s, suppression: null } : s;
    case 'feuille':
      return s.feuille === action.fiche ? s : { ...s, feuille: action.fiche };
    case 'basculer-outils':
      return { ...s, outilsOuverts: !s.outilsOuverts };
    case 'outils-fermes':
      return s.outilsOuverts ? { ...s, outilsOuverts: false } : s;
  }
}

/** What the back action closes: the innermost thing open, or nothing (on the bare list it is the shell's). */
export type FermetureRetour = 'incoherence' | 'garde' | 'outils' | 'suppression' | 'apercu' | 'feuille' | 'vue';

export function fermetureRetour(s: EtatSaisie, apercuOuvert: boolean): FermetureRetour | null {
  if (s.incoherence) return 'incoherence';
  if (s.garde) return 'garde';
  if (s.outilsOuverts) return 'outils';
  if (s.suppression) return 'suppression';
  if (apercuOuvert) return 'apercu';
  if (s.feuille) return 'feuille';
  if (s.vue !== 'liste') return 'vue';
  return null;
}
