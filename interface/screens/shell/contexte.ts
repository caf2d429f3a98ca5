// The frame's public face: what every screen may read and ask of the shell through `useShell()`.
import { createContext, useContext } from 'react';
import type { IdModule } from '../../catalogue';
import { droitsDuRole, type DroitsRole } from '../../access/droits';
import type { Compte } from '../../access/compte';
import type { Structure } from '../../profil/structure';
import type { EtatCollaborateur, SessionCollaborateur } from '../../team/session-collaborateur';
import type { Ecran } from './ecrans';
import type { Gabarit } from './gabarit';
import type { EntreeHistorique } from './historique';
import type { ModeAppareil } from './mode';
import type { Theme } from './theme';

/** The account the screens act for: the signed-in one, or the owner fallback before accounts exist. */
export interface CompteActeur {
  readonly id: string;
  readonly identifiant: string;
  readonly nomComplet: string;
  readonly role: string;
  readonly droits: DroitsRole;
}

export const COMPTE_PROPRIETAIRE_PROVISOIRE: CompteActeur = Object.freeze({
  id: 'proprietaire',
  identifiant: 'proprietaire',
  nomComplet: 'Propriétaire',
  role: 'proprietaire',
  droits: droitsDuRole('proprietaire'),
});

export function acteurDuCompte(compte: Compte): CompteActeur {
  return { id: compte.id, identifiant: compte.identifiant, nomComplet: compte.nom_complet, role: compte.role, droits: droitsDuRole(compte.role) };
}

export type GenreMessage = 'info' | 'succes' | 'erreur';

/** The workspace reports its view; the bottom bar only shows over the list. */
export type VueEspace = 'liste' | 'fiche' | 'formulaire' | string;

/** Back-action steps that later dialogs take over: the backup dialog and the conflict window. */
export type EtapeRetourExterne = 'sauvegarde' | 'conflits';

export interface DialogueRetour {
  estOuvert(): boolean;
  fermer(): void;
}

export type ComptesParModule = Readonly<Record<string, number>>;

/** On a collaborator's phone: the session with the main device and its current state. */
export interface CollaborateurShell {
  readonly session: SessionCollaborateur;
  readonly etat: EtatCollaborateur;
}

export interface ApiShell {
  readonly mode: ModeAppareil;
  readonly ecran: Ecran;
  readonly moduleId: IdModule;
  readonly historique: readonly EntreeHistorique[];
  ouvrirModule(id: IdModule): void;
  /** What screens keep between their visits for the signed-in session; forgotten at a lock or sign-in. */
  memoireSession(): Map<string, unknown>;
  /** Counts the choices of a module: the workspace starts a new visit at each. */
  readonly visiteModule: number;
  allerA(ecran: Ecran, reinitialiser?: boolean): void;
  /** The same as the header's back button. */
  retour(): void;

  /** Reported by the workspace: an open form holds unsaved changes. */
  readonly formulaireModifie: boolean;
  signalerFormulaireModifie(modifie: boolean): void;
  readonly vueEspace: VueEspace;
  signalerVueEspace(vue: VueEspace): void;
  /** Reported by the workspace after it stored or deleted records: recounts. */
  signalerDonneesModifiees(): void;

  readonly formation: boolean;
  definirFormation(actif: boolean): void;
  /** "S'entraîner sur ce formulaire": makes the module current and turns training on. */
  demarrerFormation(moduleId: IdModule): void;

  readonly compte: CompteActeur;
  readonly droits: DroitsRole;
  /** Every account of the owner's device (empty until the accounts are created). */
  readonly comptesUtilisateurs: readonly Compte[];
  rechargerComptes(): Promise<void>;
  /** Sign-in or unlock: the shell then shows the application for this account. */
  ouvrirSession(compte: Compte): void;
  readonly verrouille: boolean;
  readonly raisonVerrouillage: string;
  verrouiller(raison?: string): void;

  /** The organisation profile in use (merged over the defaults). */
  readonly structure: Structure;
  /** Changes the profile in use without storing it. */
  definirStructure(structure: Structure): void;

  /** Non-training records per module id. */
  readonly comptes: ComptesParModule;
  recompter(): Promise<void>;

  /** Null on the owner's device. */
  readonly collaborateur: CollaborateurShell | null;

  readonly theme: Theme;
  changerTheme(theme?: Theme): void;
  readonly gabarit: Gabarit;
  readonly dispositionTelephone: boolean;

  afficherMessage(texte: string, genre?: GenreMessage): void;
  /** Lets a dialog take its step of the back action; returns the unregistration. */
  enregistrerEtapeRetour(etape: EtapeRetourExterne, dialogue: DialogueRetour): () => void;
  /** Bumped whenever the journal is opened from the navigation: the screen reloads then. */
  readonly ouvertureJournal: number;
  /** Bumped whenever the members' accounts are opened from the navigation: a member's page gives way to the list. */
  readonly ouvertureMembres: number;
}

export const ContexteShell = createContext<ApiShell | null>(null);

export function useShell(): ApiShell {
  const api = useContext(ContexteShell);
  if (!api) throw new Error('useShell hors du cadre de l’application.');
  return api;
}
