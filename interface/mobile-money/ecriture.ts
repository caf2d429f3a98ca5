// The receipts of one import and its journal entry, in one transaction; a reference already on a
// receipt (checked again in that transaction) refuses the whole import.
import { ACTIONS_JOURNAL, enregistrerLot, type Fiche, type LotEnregistre, type ResultatStore } from '../store';
import { ficheRecu, MODULE_RECUS, referencesEnregistrees, type Proposition } from './rapprochement';
import type { ValeursFiche } from '../catalogue';

export const messageReferencesPresentes = (refs: readonly string[]): string =>
  `Déjà enregistré : la référence ${refs.join(', ')} figure déjà sur un reçu. Aucun reçu n'a été créé ; relancez le rapprochement.`;
export const MESSAGE_RIEN_A_CREER = 'Aucune ligne cochée : aucun reçu à créer.';

export function ecrireRecus(lignes: readonly Proposition[], groupes: readonly ValeursFiche[], utilisateur: string, formation: boolean): Promise<ResultatStore<LotEnregistre>> {
  const refs = lignes.map((l) => l.reference ?? '');
  const total = lignes.reduce((s, l) => s + (l.montant ?? 0), 0);
  return enregistrerLot(
    {
      table: MODULE_RECUS.table,
      fiches: lignes.map((l) => ficheRecu(l, groupes)),
      action: ACTIONS_JOURNAL.IMPORT_MOBILE_MONEY,
      cible: MODULE_RECUS.table,
      details: `recus=${lignes.length};total=${total};references=${refs.join(',')}`,
      controler: async (_stockees, tx) => {
        const presentes = referencesEnregistrees((await tx.objectStore(MODULE_RECUS.table).getAll()) as Fiche[]);
        const doubles = refs.filter((r, i) => presentes.has(r) || refs.indexOf(r) !== i);
        return doubles.length > 0 ? messageReferencesPresentes([...new Set(doubles)]) : null;
      },
    },
    utilisateur,
    formation,
  );
}
