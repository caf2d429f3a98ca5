// What start-up shows instead of the frame, once the mode and the accounts are known.
import type { ModeAppareil } from './mode';

export type EcranAcces = 'creation' | 'verrouillage' | 'rejoindre';

export interface EtatAcces {
  readonly mode: ModeAppareil;
  readonly signe: boolean;
  readonly nombreComptes: number;
  readonly verrouille: boolean;
}

export function ecranAcces({ mode, signe, nombreComptes, verrouille }: EtatAcces): EcranAcces | null {
  if (mode.type === 'collaborateur') return signe ? null : 'rejoindre';
  if (nombreComptes === 0) return 'creation';
  if (verrouille || !signe) return 'verrouillage';
  return null;
}
