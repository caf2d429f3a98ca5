// Which screens an account may reach on this device.
import type { DroitsRole } from '../../access/droits';
import type { Ecran } from './ecrans';
import type { ModeAppareil } from './mode';

export function ecranPermis(ecran: Ecran, droits: DroitsRole, mode: ModeAppareil): boolean {
  const proprietaire = mode.type === 'proprietaire';
  switch (ecran) {
    case 'parametres':
      return proprietaire && droits.peutGererParametres;
    case 'equipe':
      return proprietaire && droits.peutGererEquipe;
    case 'journal':
      return proprietaire && droits.peutVoirAudit;
    case 'membres':
      // The accounts are computed from this device's store: a phone's is not the group's.
      return proprietaire;
    default:
      return true;
  }
}
