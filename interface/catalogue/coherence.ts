// Whether a record's status says what its amounts say: a contribution marked paid with money still
// owed, or a payout marked handed over with part of the pot still to hand over, contradicts itself.
import { formaterMontant } from './montants';
import { nombreOuZero, texteDe } from './lecture';
import type { ModuleMetier, ValeursFiche } from './types';

interface RegleStatut {
  /** Statuses that say nothing remains. */
  readonly soldes: readonly string[];
  /** Statuses that say part was paid and part remains. */
  readonly partiels: readonly string[];
  /** The status to propose for the amounts: what remains, what was paid. */
  readonly propose: (reste: number, verse: number) => string;
}

const REGLES: Readonly<Record<string, RegleStatut>> = {
  module1: {
    soldes: ['Payée à temps', 'Avance validée'],
    partiels: ['Paiement partiel'],
    propose: (reste, verse) => (reste === 0 ? 'Payée à temps' : verse > 0 ? 'Paiement partiel' : 'En retard (pénalité)'),
  },
  module3: {
    soldes: ['Remise & Décharge signée'],
    partiels: [],
    propose: (reste) => (reste === 0 ? 'Remise & Décharge signée' : 'En cours de collecte'),
  },
};

export type CoherenceStatut =
  | { readonly coherent: true }
  | { readonly coherent: false; readonly statut: string; readonly propose: string; readonly message: string };

/** Checks the status against `reste_a_payer` and `montant_verse` (computed fields already applied). */
export function coherenceStatut(module: Pick<ModuleMetier, 'id'>, valeurs: ValeursFiche, devise: string): CoherenceStatut {
  const regle = REGLES[module.id];
  const statut = texteDe(valeurs.statut).trim();
  if (!regle || statut === '') return { coherent: true };
  const reste = nombreOuZero(valeurs.reste_a_payer);
  const verse = nombreOuZero(valeurs.montant_verse);
  const contradiction =
    (regle.soldes.includes(statut) && reste > 0) || (regle.partiels.includes(statut) && (reste === 0 || verse === 0));
  if (!contradiction) return { coherent: true };
  const propose = regle.propose(reste, verse);
  const constat = reste === 0 ? 'Rien ne reste à régler' : verse === 0 && !regle.soldes.includes(statut) ? "Rien n'a été versé" : `Il reste ${formaterMontant(reste, devise)} à régler`;
  return { coherent: false, statut, propose, message: `${constat} : l'état « ${statut} » ne correspond pas aux montants. État cohérent : « ${propose} ».` };
}
