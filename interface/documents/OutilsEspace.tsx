// The document controls of the module workspace: orientation, alignment, preview, blank sheet,
// selection export, and the record view's preview, print and export.
import { createPortal } from 'react-dom';
import type { ModuleMetier, ValeursFiche } from '../catalogue';
import { ApercuA4 } from './ApercuA4';
import { BarreAlignement, BoutonAlignement } from './BarreAlignement';
import type { ApercuOuvert, VisiteDocuments } from './etatDocuments';
import { genererPdf } from './generateur';
import { enregistrerOrientation, lirePreferencesOrientation } from './preferences';
import type { Orientation } from './preferences';
import { preparerDocument } from './preparation';
import { SelecteurOrientation } from './SelecteurOrientation';
import { nomFichierFiche, nomFichierListe } from './noms';
import { exporterDepuisEspace, ficheViergeDepuisEspace, imprimerDepuisEspace } from './sortie';
import type { ResultatSortie, ServicesDocuments } from './sortie';
import type { StructureDocument, TypeDocument } from './types';

export interface ContexteOutils {
  module: ModuleMetier;
  structure: StructureDocument;
  services: ServicesDocuments;
  telephone: boolean;
  afficherMessage: (texte: string) => void;
  /** Sends one record's WhatsApp summary ("Partager" of a single-record preview). */
  partagerWhatsApp?: (fiche: ValeursFiche) => void;
  /** The workspace's document state for this visit. */
  visite: VisiteDocuments;
}

/** Stores the choice for that type; an open preview of that type follows it. */
export function changerOrientation(visite: VisiteDocuments, type: TypeDocument, o: Orientation): void {
  enregistrerOrientation(type, o);
  if (type === 'liste') visite.modifier({ orientationListe: o, listeModifiee: true });
  else visite.modifier({ orientationFiche: o });
}

function orientationDe(visite: VisiteDocuments, type: TypeDocument): Orientation {
  const e = visite.lire();
  return type === 'liste' ? e.orientationListe : e.orientationFiche;
}

/** One record's document is named after it; a list after its title and the time it was made. */
function nomFichierDe(ctx: ContexteOutils, fiches: readonly ValeursFiche[], titre: string, type: TypeDocument): string {
  return type === 'fiche' && fiches.length === 1 ? nomFichierFiche(ctx.module, fiches[0]!) : nomFichierListe(titre, Date.now());
}

function documentDe(ctx: ContexteOutils, fiches: readonly ValeursFiche[], titre: string, type: TypeDocument) {
  return preparerDocument(ctx.module, fiches, titre, orientationDe(ctx.visite, type), type, {
    structure: ctx.structure,
    reglages: ctx.visite.lire().reglages,
  });
}

async function signaler(ctx: ContexteOutils, travail: Promise<ResultatSortie>): Promise<void> {
  const r = await travail;
  ctx.visite.modifier({ statut: r.message });
  ctx.afficherMessage(r.message);
}

export function exporterFiches(ctx: ContexteOutils, fiches: readonly ValeursFiche[], titre: string, type: TypeDocument, ouvrirApres = false) {
  return signaler(ctx, exporterDepuisEspace(documentDe(ctx, fiches, titre, type), nomFichierDe(ctx, fiches, titre, type), ctx.services, ouvrirApres));
}

export function imprimerFiches(ctx: ContexteOutils, fiches: readonly ValeursFiche[], titre: string, type: TypeDocument) {
  return signaler(ctx, imprimerDepuisEspace(documentDe(ctx, fiches, titre, type), ctx.services));
}

export function ouvrirApercu(visite: VisiteDocuments, apercu: ApercuOuvert): void {
  visite.modifier({ apercu, statut: '' });
}

/** The open preview, drawn by the workspace whatever view or tool group opened it. */
export function FenetreApercu({ ctx }: { ctx: ContexteOutils }) {
  const e = ctx.visite.etat;
  const a = e.apercu;
  if (!a) return null;
  const doc = documentDe(ctx, a.fiches, a.titre, a.typeDocument);
  return createPortal(
    <ApercuA4
      doc={doc}
      typeDocument={a.typeDocument}
      genererPdfBase64={async () => (await genererPdf(doc)).base64}
      nomFichierPdf={nomFichierDe(ctx, a.fiches, a.titre, a.typeDocument)}
      onChangerOrientation={(o) => changerOrientation(ctx.visite, a.typeDocument, o)}
      onImprimer={() => imprimerFiches(ctx, a.fiches, a.titre, a.typeDocument)}
      onTelechargerPdf={() => exporterFiches(ctx, a.fiches, a.titre, a.typeDocument)}
      onOuvrirExterne={() => exporterFiches(ctx, a.fiches, a.titre, a.typeDocument, true)}
      {...(a.fiches.length === 1 && ctx.partagerWhatsApp ? { onPartager: () => ctx.partagerWhatsApp?.(a.fiches[0]) } : {})}
      {...(ctx.services.partagerFichier ? { partagerFichier: ctx.services.partagerFichier.bind(ctx.services) } : {})}
      onFermer={() => ctx.visite.modifier({ apercu: null })}
      statutOperation={e.statut}
      telephone={ctx.telephone}
    />,
    document.body,
  );
}

export function OutilsListe({ ctx, listees }: { ctx: ContexteOutils; listees: readonly ValeursFiche[] }) {
  const e = ctx.visite.etat;
  const id = ctx.module.id;
  const ficheVierge = () => {
    const o = e.listeModifiee ? e.orientationListe : lirePreferencesOrientation().vierge;
    void signaler(ctx, ficheViergeDepuisEspace(ctx.module, ctx.structure, o, ctx.services));
  };
  return (
    <>
      <SelecteurOrientation valeur={e.orientationListe} typeDocument="liste" compact prefixe="orientation-liste" onChange={(o) => changerOrientation(ctx.visite, 'liste', o)} />
      <BoutonAlignement module={ctx.module} premiereFiche={listees[0]} />
      <button
        type="button"
        className="kovali-bouton-secondaire"
        data-testid={`apercu-${id}`}
        disabled={listees.length === 0}
        onClick={() => ouvrirApercu(ctx.visite, { titre: `État — ${ctx.module.nom}`, fiches: listees, typeDocument: 'liste' })}
      >
        Aperçu
      </button>
      <button type="button" className="kovali-bouton-secondaire" data-testid={`fiche-vierge-${id}`} onClick={ficheVierge}>
        Fiche vierge
      </button>
    </>
  );
}

export function BarreAlignementEspace({ ctx, listees }: { ctx: ContexteOutils; listees: readonly ValeursFiche[] }) {
  return <BarreAlignement module={ctx.module} listees={listees} />;
}

export function OutilsSelection({ ctx, selectionnees }: { ctx: ContexteOutils; selectionnees: readonly ValeursFiche[] }) {
  return (
    <button
      type="button"
      className="kovali-bouton-secondaire"
      data-testid={`exporter-pdf-selection-${ctx.module.id}`}
      disabled={selectionnees.length === 0}
      onClick={() => void exporterFiches(ctx, selectionnees, `${ctx.module.nom} — Sélection`, 'liste')}
    >
      Exporter PDF sélection
    </button>
  );
}

export function OutilsFiche({ ctx, fiche }: { ctx: ContexteOutils; fiche: ValeursFiche }) {
  const e = ctx.visite.etat;
  const id = ctx.module.id;
  const titre = ctx.module.objetCentral;
  const apercu = () => ouvrirApercu(ctx.visite, { titre, fiches: [fiche], typeDocument: 'fiche' });
  return (
    <>
      <SelecteurOrientation valeur={e.orientationFiche} typeDocument="fiche" compact prefixe="orientation-fiche" onChange={(o) => changerOrientation(ctx.visite, 'fiche', o)} />
      <button type="button" className="kovali-bouton-secondaire" data-testid={`apercu-fiche-${id}`} onClick={apercu}>
        Aperçu
      </button>
      <button type="button" className="kovali-bouton-secondaire" data-testid={`imprimer-${id}`} onClick={() => void imprimerFiches(ctx, [fiche], titre, 'fiche')}>
        Imprimer
      </button>
      <button
        type="button"
        className="kovali-bouton-principal"
        data-testid={`pdf-${id}`}
        onClick={() => (ctx.telephone ? apercu() : void exporterFiches(ctx, [fiche], titre, 'fiche'))}
      >
        {ctx.telephone ? 'PDF interne' : 'Exporter PDF'}
      </button>
    </>
  );
}

export function ActionsLigne({ ctx, fiche, fermer }: { ctx: ContexteOutils; fiche: ValeursFiche; fermer: () => void }) {
  const id = ctx.module.id;
  const titre = ctx.module.objetCentral;
  return (
    <>
      <button
        type="button"
        className="kovali-bouton-secondaire"
        data-testid={`action-pdf-ligne-${id}`}
        onClick={() => {
          ouvrirApercu(ctx.visite, { titre, fiches: [fiche], typeDocument: 'fiche' });
          fermer();
        }}
      >
        Consulter / PDF A4 interne
      </button>
      <button
        type="button"
        className="kovali-bouton-secondaire"
        onClick={() => {
          fermer();
          void imprimerFiches(ctx, [fiche], titre, 'fiche');
        }}
      >
        Imprimer A4
      </button>
    </>
  );
}
