// The draw's and the swap's writes: all their records and one journal entry in one transaction.
import { ACTIONS_JOURNAL, enregistrerLot, type Fiche, type LotEnregistre, type ResultatStore } from '../store';
import type { ResultatTirage } from './etat-tirage';
import { fichesDesTours, MODULE_TOURS, STATUT_ECHANGE, STATUT_REMIS, type GroupeTirage } from './planning';

export function ecrireTirage(groupe: GroupeTirage, tirage: ResultatTirage, utilisateur: string, formation: boolean): Promise<ResultatStore<LotEnregistre>> {
  return enregistrerLot(
    {
      table: MODULE_TOURS.table,
      fiches: fichesDesTours(groupe, tirage.tours),
      action: ACTIONS_JOURNAL.TIRAGE_TOURS,
      cible: `${MODULE_TOURS.table}:${groupe.titre}`,
      details: `groupe=${groupe.titre};graine=${tirage.graine};tours=${tirage.tours.length}`,
    },
    utilisateur,
    formation,
  );
}

export const messageTourRemis = (beneficiaire: string, code: string): string =>
  `Le ${code} de ${beneficiaire} a déjà été remis (« ${STATUT_REMIS} ») : un tour payé ne peut pas être échangé.`;
export const MESSAGE_ECHANGE_DEUX_TOURS = 'Sélectionnez exactement deux tours à échanger.';
export const MESSAGE_TOUR_CHANGE = "Un des deux tours a été modifié ou supprimé entre-temps : rouvrez la liste et recommencez l'échange.";

const texte = (v: unknown): string => (typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v));

/** Why two turns cannot be swapped, or null when they can. */
export function refusEchange(tours: readonly Fiche[]): string | null {
  if (tours.length !== 2) return MESSAGE_ECHANGE_DEUX_TOURS;
  const remis = tours.find((t) => texte(t.statut) === STATUT_REMIS);
  return remis ? messageTourRemis(texte(remis.beneficiaire), texte(remis.code_tour)) : null;
}

/**
 * The two turns exchange their beneficiaries; each date stays with its turn. Checked again against
 * the stored turns in the write's transaction: a turn paid or changed since the list was read is
 * never swapped.
 */
export function ecrireEchange(a: Fiche, b: Fiche, utilisateur: string, formation: boolean): Promise<ResultatStore<LotEnregistre>> {
  return enregistrerLot(
    {
      table: MODULE_TOURS.table,
      fiches: [
        { id: a.id, beneficiaire: b.beneficiaire, statut: STATUT_ECHANGE },
        { id: b.id, beneficiaire: a.beneficiaire, statut: STATUT_ECHANGE },
      ],
      action: ACTIONS_JOURNAL.ECHANGE_TOURS,
      cible: `${MODULE_TOURS.table}:${a.id},${b.id}`,
      details: `${texte(a.code_tour)} (${texte(a.date_levee)}) ${texte(a.beneficiaire)} ⇄ ${texte(b.code_tour)} (${texte(b.date_levee)}) ${texte(b.beneficiaire)}`,
      controler: (stockees) => {
        if (stockees.some((s, i) => !s || s.version_enregistrement !== [a, b][i]!.version_enregistrement)) return MESSAGE_TOUR_CHANGE;
        return refusEchange(stockees as Fiche[]);
      },
    },
    utilisateur,
    formation,
  );
}
