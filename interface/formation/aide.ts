// What the help page of a module says, generated from its catalogue entry.
import type { ModuleMetier } from '../catalogue';
import { nomDocumentModule } from './questions';

/** The fields step 2 asks for: the mandatory ones, else the first four. */
export function libellesChampsAide(module: Pick<ModuleMetier, 'champs'>): string[] {
  const obligatoires = module.champs.filter((c) => c.obligatoire === true);
  return (obligatoires.length > 0 ? obligatoires : module.champs.slice(0, 4)).map((c) => c.libelle);
}

export const documentAide = (module: Pick<ModuleMetier, 'documents'>): string => nomDocumentModule(module, 'Document A4');
