// Where a module adds its own actions to its workspace's tools (the draw of the turns, the Mobile
// Money reconciliation…): a component per module, each opening its own dialog. What it stores goes
// through `ecritures`, then `recharger` and `signalerDonneesModifiees` show it, as any save does.
import type { ComponentType } from 'react';
import type { DroitsRole } from '../../access/droits';
import type { IdModule, ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import type { EcrituresModule } from './ecritures';

export interface ContexteActionModule {
  readonly module: ModuleMetier;
  readonly droits: DroitsRole;
  readonly formation: boolean;
  readonly devise: string;
  readonly ecritures: EcrituresModule;
  /** The records listed now (search and filter applied), in the list's order. */
  readonly listees: readonly Fiche[];
  /** The whole load, or null until it lands. */
  readonly fiches: readonly Fiche[] | null;
  /** Writes to the workspace's message line. */
  afficher(texte: string): void;
  recharger(): Promise<void>;
  signalerDonneesModifiees(): void;
}

export const ACTIONS_MODULE: Partial<Record<IdModule, ComponentType<ContexteActionModule>>> = {};
