// The turns a draw writes: one payout record per position of the drawn order.
import { appliquerCalculs, nombreOuZero, texteDe, trouverModule, type ValeursFiche } from '../catalogue';
import { lireRythme } from '../catalogue/seances';
import { datesDesTours } from './calendrier';

export const MODULE_TOURS = trouverModule('module3')!;
export const STATUT_PLANIFIE = 'Planifiée (à venir)';
export const STATUT_ECHANGE = 'Échangée (accord mutuel)';
export const STATUT_REMIS = 'Remise & Décharge signée';
/** The payout mode a planned turn starts with; the treasurer changes it when the pot is handed over. */
export const MODE_REMISE_PAR_DEFAUT = 'Remise main propre + décharge';

/** What the draw takes from a group's card. */
export interface GroupeTirage {
  readonly id: string;
  readonly titre: string;
  readonly periodicite: string;
  readonly quantite: number;
  readonly prixUnitaire: number;
}

export const cagnotte = (g: GroupeTirage): number => g.quantite * g.prixUnitaire;

export function groupeDepuisFiche(fiche: ValeursFiche & { id: string }): GroupeTirage {
  return {
    id: fiche.id,
    titre: texteDe(fiche.intitule_groupe).trim(),
    periodicite: texteDe(fiche.periodicite),
    quantite: nombreOuZero(fiche.quantite),
    prixUnitaire: nombreOuZero(fiche.prix_unitaire),
  };
}

export interface TourTire {
  readonly rang: number;
  readonly beneficiaire: string;
  readonly date: string;
}

/** The drawn order with each turn's date; null when the group's rhythm is not one the program steps by. */
export function toursDuTirage(groupe: GroupeTirage, ordre: readonly string[], premiereDate: string): TourTire[] | null {
  const rythme = lireRythme(groupe.periodicite);
  if (rythme === null) return null;
  const dates = datesDesTours(premiereDate, rythme, ordre.length);
  return ordre.map((beneficiaire, i) => ({ rang: i + 1, beneficiaire, date: dates[i]! }));
}

export function fichesDesTours(groupe: GroupeTirage, tours: readonly TourTire[]): Record<string, unknown>[] {
  return tours.map((t) =>
    appliquerCalculs(MODULE_TOURS, {
      code_tour: `Tour #${t.rang}`,
      date_levee: t.date,
      beneficiaire: t.beneficiaire,
      nom_groupe: groupe.titre,
      quantite: groupe.quantite,
      prix_unitaire: groupe.prixUnitaire,
      montant_verse: 0,
      mode_remise: MODE_REMISE_PAR_DEFAUT,
      statut: STATUT_PLANIFIE,
      observations: '',
      est_exemple: false,
    }),
  );
}

export const STATUT_MEMBRE_SORTI = 'Sorti fin de cycle';

/** The members who take part in a new draw, in the directory's order; a double share is listed twice. */
export function beneficiairesActifs(membres: readonly ValeursFiche[]): string[] {
  return membres.flatMap((m) => {
    const nom = texteDe(m.nom_complet).trim();
    if (nom === '' || texteDe(m.statut) === STATUT_MEMBRE_SORTI) return [];
    return /\b2 parts\b/.test(texteDe(m.role_membre)) ? [nom, nom] : [nom];
  });
}
