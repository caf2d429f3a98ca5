// The workspace as the shell shows it: the current module, account, profile and mode come from the frame.
import { useMemo, useRef } from 'react';
import { DEVISE_DEFAUT, trouverModule } from '../../catalogue';
import { useRevisionDonneesEquipe } from '../equipe/ConsoleEquipe';
import { useShell } from '../shell/contexte';
import { ecrituresCollaborateur, ecrituresLocales } from './ecritures';
import { EspaceModuleVue } from './EspaceModule';
import { etatsListeDe } from './etat-liste';
import type { TablesExternes } from './lecture';
import { servicesEspace } from './services-sortie';

const AUCUNE_TABLE: TablesExternes = Object.freeze({});

export function EspaceModule() {
  const shell = useShell();
  const revisionDonnees = useRevisionDonneesEquipe();
  const module = trouverModule(shell.moduleId);
  const table = module?.table ?? '';
  const utilisateur = shell.compte.identifiant;
  // On a phone, records are the main device's: written through it, read from its snapshot. Training
  // records stay on the device that made them.
  const session = shell.collaborateur?.session ?? null;
  const ecritures = useMemo(
    () => (session && !shell.formation ? ecrituresCollaborateur(table, session.envoyerOperation) : ecrituresLocales(table, utilisateur, shell.formation)),
    [session, table, utilisateur, shell.formation],
  );
  // The list states live in the session's memory, which the shell renews at a lock or a sign-in.
  const memoireSession = useRef(shell.memoireSession);
  memoireSession.current = shell.memoireSession;
  const etatsListe = useMemo(() => etatsListeDe(() => memoireSession.current()), []);
  const tablesExternes = shell.collaborateur ? (shell.collaborateur.etat.tables ?? AUCUNE_TABLE) : undefined;
  if (!module) return null;
  return (
    <EspaceModuleVue
      module={module}
      droits={shell.droits}
      devise={shell.structure.devise || DEVISE_DEFAUT}
      structure={shell.structure}
      formation={shell.formation}
      telephone={shell.dispositionTelephone}
      etatsListe={etatsListe}
      ecritures={ecritures}
      revisionDonnees={revisionDonnees}
      tablesExternes={tablesExternes}
      services={servicesEspace}
      onDonneesModifiees={shell.signalerDonneesModifiees}
      onFormulaireModifie={shell.signalerFormulaireModifie}
      onVue={(vue) => shell.signalerVueEspace(vue)}
      onEntrainer={() => shell.demarrerFormation(module.id)}
    />
  );
}
