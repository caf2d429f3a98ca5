// The place where the document controls plug into the workspace (preview, PDF, printing, blank sheet,
// orientation, alignment). Each entry renders its controls for the given context; absent entries show nothing.
// The controls read and change the workspace's document state for the visit (ContexteVisiteDocuments).
import type { ReactNode } from 'react';
import { DOCUMENTS_A4 } from '../../documents/documentsEspace';
import type { ModuleMetier, ValeursFiche } from '../../catalogue';
import type { Fiche } from '../../store';

export interface ContexteDocuments {
  readonly module: ModuleMetier;
  readonly devise: string;
  readonly telephone: boolean;
  readonly afficherMessage: (texte: string) => void;
  /** Sends one record's summary on WhatsApp, as the detail view's "WhatsApp" does. */
  readonly partagerWhatsApp: (fiche: ValeursFiche) => void;
}

export interface DocumentsEspace {
  /** In the tools group, after "CSV": orientation, "Alignement", "Aperçu", "Fiche vierge". */
  outilsListe?(ctx: ContexteDocuments & { listees: readonly Fiche[] }): ReactNode;
  /** In the selection bar: "Exporter PDF sélection". */
  outilsSelection?(ctx: ContexteDocuments & { selectionnees: readonly Fiche[] }): ReactNode;
  /** In the detail view: orientation, "Aperçu", "Imprimer", "Exporter PDF" / "PDF interne". */
  outilsFiche?(ctx: ContexteDocuments & { fiche: Fiche }): ReactNode;
  /** In a row's action sheet: "Consulter / PDF A4 interne", "Imprimer A4". */
  actionsLigne?(ctx: ContexteDocuments & { fiche: Fiche; fermer: () => void }): ReactNode;
  /** The open document preview, whichever control opened it; drawn by the workspace in every view. */
  apercu?(ctx: ContexteDocuments): ReactNode;
}

export const DOCUMENTS_ESPACE: DocumentsEspace = DOCUMENTS_A4;
