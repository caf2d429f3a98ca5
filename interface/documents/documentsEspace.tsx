// The document controls as the workspace's slots call them: the organisation profile comes from
// the frame, the output services from the host layer (native when present, browser otherwise).
import { useContext } from 'react';
import type { ReactNode } from 'react';
import type { ModuleMetier, ValeursFiche } from '../catalogue';
import { structureParDefaut } from '../profil/structure';
import { ContexteShell } from '../screens/shell/contexte';
import { enregistrerFichier, imprimerPage, partagerFichier } from '../host';
import { ActionsLigne, BarreAlignementEspace, FenetreApercu, OutilsFiche, OutilsListe, OutilsSelection } from './OutilsEspace';
import type { ContexteOutils } from './OutilsEspace';
import { useDocumentsVisite } from './etatDocuments';
import type { ServicesDocuments } from './sortie';

const services: ServicesDocuments = { enregistrerFichier, imprimerPage, partagerFichier };

interface ContexteEspace {
  readonly module: ModuleMetier;
  readonly telephone: boolean;
  readonly devise: string;
  readonly afficherMessage: (texte: string) => void;
  readonly partagerWhatsApp: (fiche: ValeursFiche) => void;
}

function useContexte(c: ContexteEspace): ContexteOutils {
  // Outside the frame (a workspace rendered on its own) the default profile stands in.
  const structure = useContext(ContexteShell)?.structure ?? structureParDefaut();
  const visite = useDocumentsVisite();
  return {
    visite,
    module: c.module,
    structure,
    services,
    telephone: c.telephone,
    afficherMessage: c.afficherMessage,
    partagerWhatsApp: c.partagerWhatsApp,
  };
}

function Liste(p: { c: ContexteEspace; listees: readonly ValeursFiche[] }) {
  const ctx = useContexte(p.c);
  return (
    <>
      <OutilsListe ctx={ctx} listees={p.listees} />
      <BarreAlignementEspace ctx={ctx} listees={p.listees} />
    </>
  );
}
function Selection(p: { c: ContexteEspace; selectionnees: readonly ValeursFiche[] }) {
  return <OutilsSelection ctx={useContexte(p.c)} selectionnees={p.selectionnees} />;
}
function Fiche(p: { c: ContexteEspace; fiche: ValeursFiche }) {
  return <OutilsFiche ctx={useContexte(p.c)} fiche={p.fiche} />;
}
function Apercu(p: { c: ContexteEspace }) {
  return <FenetreApercu ctx={useContexte(p.c)} />;
}
function Ligne(p: { c: ContexteEspace; fiche: ValeursFiche; fermer: () => void }) {
  return <ActionsLigne ctx={useContexte(p.c)} fiche={p.fiche} fermer={p.fermer} />;
}

export const DOCUMENTS_A4 = {
  outilsListe: (c: ContexteEspace & { listees: readonly ValeursFiche[] }): ReactNode => <Liste c={c} listees={c.listees} />,
  outilsSelection: (c: ContexteEspace & { selectionnees: readonly ValeursFiche[] }): ReactNode => <Selection c={c} selectionnees={c.selectionnees} />,
  outilsFiche: (c: ContexteEspace & { fiche: ValeursFiche }): ReactNode => <Fiche c={c} fiche={c.fiche} />,
  actionsLigne: (c: ContexteEspace & { fiche: ValeursFiche; fermer: () => void }): ReactNode => <Ligne c={c} fiche={c.fiche} fermer={c.fermer} />,
  apercu: (c: ContexteEspace): ReactNode => <Apercu c={c} />,
};
