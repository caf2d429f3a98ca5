// The Mobile Money dialog's services on this device's store.
import { trouverModule } from '../../catalogue';
import { ecrireRecus } from '../../mobile-money/ecriture';
import { RapprochementMobileMoney, type ServicesMobileMoney } from '../../mobile-money/etat-rapprochement';
import { utilisateurCourant } from '../../store';
import { chargerFiches } from '../espace/lecture';

const lire = async (id: string, formation: boolean) => {
  const r = await chargerFiches(trouverModule(id)!, formation);
  return r.ok ? r.fiches : [];
};

export const SERVICES_MOBILE_MONEY: ServicesMobileMoney = {
  async lireDonnees(formation) {
    const [membres, recus, groupes] = await Promise.all([lire('module4', formation), lire('module1', formation), lire('module2', formation)]);
    return { membres, recus, groupes };
  },
  creerRecus: (lignes, groupes, formation) => ecrireRecus(lignes, groupes, utilisateurCourant(), formation),
};

/** One dialog for the session: it outlives the tools group that opened it (closed on a phone). */
export const RAPPROCHEMENT_MOBILE_MONEY = new RapprochementMobileMoney(SERVICES_MOBILE_MONEY);
