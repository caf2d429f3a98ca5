// Places on the team screen that other parts of the program fill: the local-network server
// controls above the collaborator card, and the sync package controls below the account table.
import type { ComponentType } from 'react';
import { PanneauServeur } from './PanneauServeur';
import { PaquetsSync } from './PaquetsSync';
import type { ProprietesEmplacement } from './proprietesEmplacement';

export const EMPLACEMENTS_EQUIPE: {
  serveur: ComponentType<ProprietesEmplacement> | null;
  paquetsSync: ComponentType<ProprietesEmplacement> | null;
} = {
  serveur: PanneauServeur,
  paquetsSync: PaquetsSync,
};

