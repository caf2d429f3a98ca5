// The workspace as the shell shows it: the current module, account, profile and mode come from the frame.
import { useMemo } from 'react';
import { DEVISE_DEFAUT, trouverModule } from '../../catalogue';
import { useRevisionDonneesEquipe } from '../equipe/ConsoleEquipe';
import { useShell } from '../shell/contexte';
import { ecrituresLocales } from './ecritures';
import { EspaceModuleVue } from './EspaceModule';
import { servicesEspace } from './services-sortie';

export function EspaceModule() {
  const shell = useShell();
  const revisionDonnees = useRevisionDonneesEquipe();
  const module = trouverModule(shell.moduleId);
  const table = module?.table ?? '';
  const utilisateur = shell.compte.identifiant;
  const ecritures = useMemo(() => ecrituresLocales(table, utilisateur, shell.formation), [table, utilisateur, shell.formation]);
  if (!module) return null;
  return (
    <EspaceModuleVue
      module={module}
      droits={shell.droits}
      devise={shell.structure.devise || DEVISE_DEFAUT}
      structure={shell.structure}
      formation={shell.formation}
      ecritures={ecritures}
      revisionDonnees={revisionDonnees}
      services={servicesEspace}
      onDonneesModifiees={shell.signalerDonneesModifiees}
      onFormulaireModifie={shell.signalerFormulaireModifie}
      onVue={(vue) => shell.signalerVueEspace(vue)}
      onEntrainer={() => shell.demarrerFormation(module.id)}
    />
  );
}
