// The shell's view of the collaborator session: its state as React sees it, and what it derives from it.
import { useCallback, useSyncExternalStore } from 'react';
import { droitsDuRole } from '../../access/droits';
import { CATALOGUE } from '../../catalogue';
import type { TablesEquipe } from '../../team/operation';
import type { CompteCollaborateur, EtatCollaborateur, SessionCollaborateur } from '../../team/session-collaborateur';
import type { ComptesParModule, CompteActeur } from '../shell/contexte';

const sansAbonnement = () => () => {};

export function useEtatCollaborateur(session: SessionCollaborateur | null): EtatCollaborateur | null {
  const abonner = useCallback((rappel: () => void) => (session ? session.abonner(rappel) : sansAbonnement()), [session]);
  const lire = useCallback(() => (session ? session.lireEtat() : null), [session]);
  return useSyncExternalStore(abonner, lire);
}

/** The home counts on a phone: the shared data's records that are not training records. */
export function comptesDesTables(tables: TablesEquipe | null): ComptesParModule {
  const comptes: Record<string, number> = {};
  for (const module of CATALOGUE) comptes[module.id] = (tables?.[module.table] ?? []).filter((f) => f.est_formation !== true).length;
  return comptes;
}

/** Before a collaborator is signed in, nothing may be written. */
export const COLLABORATEUR_NON_CONNECTE: CompteActeur = Object.freeze({
  id: '',
  identifiant: '',
  nomComplet: '',
  role: 'lecteur',
  droits: droitsDuRole('lecteur'),
});

export function acteurCollaborateur(compte: CompteCollaborateur | null | undefined): CompteActeur {
  if (!compte) return COLLABORATEUR_NON_CONNECTE;
  return { id: compte.id, identifiant: compte.identifiant, nomComplet: compte.nom_complet, role: compte.role, droits: droitsDuRole(compte.role) };
}
