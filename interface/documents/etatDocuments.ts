// What the workspace holds for documents while a module is open: the list and record orientations,
// whether the user changed the list orientation during this visit, the open preview, and the
// alignment mode with its target. One small store shared by the list tools and the record view.
import { useEffect, useSyncExternalStore } from 'react';
import type { ValeursFiche } from '../catalogue';
import { lirePreferencesOrientation, lireReglagesTableau } from './preferences';
import type { Orientation, ReglagesTableau } from './preferences';
import type { TypeDocument } from './types';

export interface ApercuOuvert {
  titre: string;
  fiches: readonly ValeursFiche[];
  typeDocument: TypeDocument;
  source: 'liste' | 'fiche';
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

function etatInitial(moduleId: string): EtatDocuments {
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

let etat: EtatDocuments = etatInitial('');
const abonnes = new Set<() => void>();

export function lireEtat(): EtatDocuments {
  return etat;
}

export function modifierEtat(changement: Partial<EtatDocuments>): void {
  etat = { ...etat, ...changement };
  abonnes.forEach((f) => f());
}

/** Opening another module starts its visit afresh: orientations from the preferences, no target. */
export function ouvrirModuleDocuments(moduleId: string): void {
  if (etat.moduleId === moduleId) return;
  // Called while rendering: subscribers see the new snapshot on their own render, no notification.
  etat = etatInitial(moduleId);
}

function abonner(f: () => void): () => void {
  abonnes.add(f);
  return () => abonnes.delete(f);
}

// Document controls mounted in the workspace. When none is left once React has finished its
// commit, the user has left the module: the next visit starts afresh.
let montes = 0;

function quitterSiPlusAucun(): void {
  setTimeout(() => {
    if (montes === 0) etat = etatInitial('');
  }, 0);
}

export function useEtatDocuments(moduleId: string): EtatDocuments {
  ouvrirModuleDocuments(moduleId);
  useEffect(() => {
    montes++;
    return () => {
      montes--;
      quitterSiPlusAucun();
    };
  }, []);
  return useSyncExternalStore(abonner, lireEtat, lireEtat);
}
