// The draw's and the swap's services on this device's store.
import { dateDuJour, trouverModule } from '../../catalogue';
import { lireEmpreinteJournal } from '../../membres/lecture-empreinte';
import { texteEmpreinte } from '../../membres/empreinte-journal';
import { utilisateurCourant } from '../../store';
import { DialogueTirage, type ServicesTirage } from '../../tirage/etat-tirage';
import { ecrireEchange, ecrireTirage } from '../../tirage/ecriture';
import { EchangeTours } from '../../tirage/etat-echange';
import { beneficiairesActifs, groupeDepuisFiche } from '../../tirage/planning';
import { chargerFiches } from '../espace/lecture';

export const SERVICES_TIRAGE: ServicesTirage = {
  async lireGroupes(formation) {
    const r = await chargerFiches(trouverModule('module2')!, formation);
    return r.ok ? r.fiches.map(groupeDepuisFiche).filter((g) => g.titre !== '') : [];
  },
  async lireMembresActifs(formation) {
    const r = await chargerFiches(trouverModule('module4')!, formation);
    return r.ok ? beneficiairesActifs(r.fiches) : [];
  },
  async enregistrerTours(groupe, tirage, formation) {
    const r = await ecrireTirage(groupe, tirage, utilisateurCourant(), formation);
    if (!r.ok) return r;
    const empreinte = await lireEmpreinteJournal();
    return { ok: true, valeur: { empreinte: empreinte.ok ? texteEmpreinte(empreinte.valeur) : null } };
  },
  aujourdhui: dateDuJour,
};

/** One draw dialog for the session: it outlives the tools group that opened it (closed on a phone). */
export const DIALOGUE_TIRAGE = new DialogueTirage(SERVICES_TIRAGE);

export const ECHANGE_TOURS = new EchangeTours((a, b, formation) => ecrireEchange(a, b, utilisateurCourant(), formation));
