// Storing the organisation profile, journaled as a settings change.
import { ACTIONS_JOURNAL, CLE_STRUCTURE, ecrireParametre, journaliser, utilisateurCourant, type ResultatStore } from '../store';
import type { Structure } from './structure';

export const MESSAGE_STRUCTURE_ENREGISTREE = 'Identité et préférences documentaires enregistrées.';

export async function stockerStructure(structure: Structure, utilisateur: string = utilisateurCourant()): Promise<ResultatStore<void>> {
  const ecrit = await ecrireParametre(CLE_STRUCTURE, structure);
  if (!ecrit.ok) return ecrit;
  const journal = await journaliser(utilisateur, ACTIONS_JOURNAL.MAJ_PARAMETRES, 'structure', structure.nomOrganisme);
  return journal.ok ? { ok: true, valeur: undefined } : journal;
}
