// What start-up shows instead of the frame, once the mode and the accounts are known.
import { formaterNombreSaisie } from '../../catalogue';
import type { ProgressionMiseANiveau } from '../../store';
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

// No line break inside a number or before its unit.
const INSECABLE = '\u00a0';
const milliers = (n: number): string => formaterNombreSaisie(n, 'entier', false).replaceAll(' ', INSECABLE);

/** What the one-time schema upgrade shows while it keys the stored records. */
export function texteMiseANiveau({ faites, total }: ProgressionMiseANiveau): string {
  const pourcentage = total > 0 ? Math.floor((Math.min(faites, total) * 100) / total) : 100;
  return `Mise à jour de la base de données locale : ${milliers(faites)} fiches sur ${milliers(total)} (${pourcentage}${INSECABLE}%). Cette mise à jour n'a lieu qu'une fois ; ne fermez pas le programme.`;
}
