// What the workspace holds for documents while a module is open: the list and record orientations,
// whether the user changed the list orientation during this visit, the open preview, and the
// alignment mode with its target. The workspace owns it as its own state for the visit and hands it
// to the list tools, the record view and the list through a context.
import { createContext, useCallback, useContext, useMemo, useRef, useState } from 'react';
import type { ValeursFiche } from '../catalogue';
import { lirePreferencesOrientation, lireReglagesTableau } from './preferences';
import type { Orientation, ReglagesTableau } from './preferences';
import type { TypeDocument } from './types';

export interface ApercuOuvert {
  titre: string;
  fiches: readonly ValeursFiche[];
  typeDocument: TypeDocument;
}

export type Portee = 'cellule' | 'colonne';
export interface CibleAlignement {
  ligneId: string;
  colCle: string;
  /** 1-based display row; 0 for a heading. */
  rang: number;
}

export interface EtatDocuments {
  moduleId: string;
  orientationListe: Orientation;
  orientationFiche: Orientation;
  listeModifiee: boolean;
  apercu: ApercuOuvert | null;
  statut: string;
  alignementActif: boolean;
  cible: CibleAlignement | null;
  portee: Portee;
  reglages: ReglagesTableau;
}

export function etatInitial(moduleId: string): EtatDocuments {
  const prefs = lirePreferencesOrientation();
  return {
    moduleId,
    orientationListe: prefs.liste,
    orientationFiche: prefs.fiche,
    listeModifiee: false,
    apercu: null,
    statut: '',
    alignementActif: false,
    cible: null,
    portee: 'cellule',
    reglages: lireReglagesTableau(moduleId),
  };
}

/** The visit's document state and the way to change it. */
export interface VisiteDocuments {
  readonly etat: EtatDocuments;
  /** The state as of the last change, for handlers that run after a render (listeners, awaited work). */
  lire(): EtatDocuments;
  modifier(changement: Partial<EtatDocuments>): void;
  /** Starts the visit of a module afresh: orientations from the preferences, no target, no preview. */
  recommencer(moduleId: string): void;
}

/** Held by the workspace for as long as it shows one module. */
export function useVisiteDocuments(moduleId: string): VisiteDocuments {
  const [etat, setEtat] = useState(() => etatInitial(moduleId));
  // Every change goes through modifier or recommencer, which keep this copy in step.
  const courant = useRef(etat);
  const modifier = useCallback((changement: Partial<EtatDocuments>) => {
    courant.current = { ...courant.current, ...changement };
    setEtat(courant.current);
  }, []);
  const recommencer = useCallback((id: string) => {
    courant.current = etatInitial(id);
    setEtat(courant.current);
  }, []);
  const lire = useCallback(() => courant.current, []);
  return useMemo(() => ({ etat, lire, modifier, recommencer }), [etat, lire, modifier, recommencer]);
}

export const ContexteVisiteDocuments = createContext<VisiteDocuments | null>(null);

/** The visit of the workspace the caller is drawn in. */
export function useDocumentsVisite(): VisiteDocuments {
  const visite = useContext(ContexteVisiteDocuments);
  if (!visite) throw new Error('Document controls are drawn inside a module workspace.');
  return visite;
}
