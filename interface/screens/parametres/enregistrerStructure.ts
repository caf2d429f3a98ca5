// Saving the organisation profile from the settings screen.
import { publierSiServeurActif } from '../../access/crochets-equipe';
import { MESSAGE_STRUCTURE_ENREGISTREE, stockerStructure } from '../../profil/enregistrement';
import type { Structure } from '../../profil/structure';
import type { ApiShell } from '../shell/contexte';

/** Makes the profile the one in use, stores and journals it, and says how it went. */
export async function enregistrerStructure(
  shell: Pick<ApiShell, 'definirStructure' | 'compte'>,
  structure: Structure,
  signaler: (message: string, erreur: boolean) => void,
  message: string = MESSAGE_STRUCTURE_ENREGISTREE,
): Promise<boolean> {
  shell.definirStructure(structure);
  const resultat = await stockerStructure(structure, shell.compte.identifiant);
  if (!resultat.ok) {
    signaler(resultat.message, true);
    return false;
  }
  signaler(message, false);
  // Collaborators' phones get the new profile with the next snapshot.
  void publierSiServeurActif(true);
  return true;
}
