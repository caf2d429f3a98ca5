// The actions a module has beyond its records' list: where the workspace mounts them, each module
// gets its own buttons and dialogs; their state lives in their own stores.
import type { ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import { BoutonMobileMoney, DialogueMobileMoney } from '../mobile-money/DialogueMobileMoney';
import { BoutonEchange, BoutonTirage, DialoguesRotation } from '../tirage/ActionsRotation';

interface Commun {
  readonly module: ModuleMetier;
  readonly formation: boolean;
  /** Only where the records are stored on this device: the actions write several records at once. */
  readonly actif: boolean;
}

export function OutilsMetier({ module, formation, actif }: Commun) {
  if (!actif) return null;
  if (module.id === 'module3') return <BoutonTirage formation={formation} />;
  if (module.id === 'module1') return <BoutonMobileMoney formation={formation} />;
  return null;
}

export function SelectionMetier({ module, formation, actif, selectionnees, afficher }: Commun & { readonly selectionnees: readonly Fiche[]; readonly afficher: (m: string) => void }) {
  if (!actif) return null;
  if (module.id === 'module3') return <BoutonEchange selectionnees={selectionnees} formation={formation} afficher={afficher} />;
  return null;
}

interface PropsDialogues {
  readonly module: ModuleMetier;
  readonly devise: string;
  readonly telephone: boolean;
  readonly onEcrit: (message: string, ok: boolean) => void;
}

export function DialoguesMetier({ module, devise, telephone, onEcrit }: PropsDialogues) {
  if (module.id === 'module3') return <DialoguesRotation devise={devise} telephone={telephone} onEcrit={onEcrit} />;
  if (module.id === 'module1') return <DialogueMobileMoney onEcrit={onEcrit} />;
  return null;
}
