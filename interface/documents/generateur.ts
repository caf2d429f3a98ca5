// The PDF generator and its four Roboto faces: loaded on the first document only, in chunks of
// their own (about a megabyte of fonts), then kept until the interface closes.
import { lireEmpreinteJournal } from '../membres/lecture-empreinte';
import { MESSAGE_EMPREINTE_INDISPONIBLE, texteEmpreinte } from '../membres/empreinte-journal';
import type { TDocumentDefinitions } from 'pdfmake/interfaces';
import { construireDefinitionPdf } from './definitionPdf';
import type { DocumentA4 } from './types';

interface GenerateurPdf {
  createPdf(def: TDocumentDefinitions): { getBase64(): Promise<string> };
}

let chargement: Promise<GenerateurPdf> | undefined;

async function charger(): Promise<GenerateurPdf> {
  const [moduleGenerateur, modulePolices] = await Promise.all([import('pdfmake/build/pdfmake'), import('pdfmake/build/vfs_fonts')]);
  const pdfMake = ((moduleGenerateur as { default?: unknown }).default ?? moduleGenerateur) as typeof import('pdfmake');
  const vfs = ((modulePolices as { default?: unknown }).default ?? modulePolices) as Record<string, string>;
  pdfMake.addVirtualFileSystem(vfs);
  // A missing face falls back to Regular.
  const face = (nom: string) => (nom in vfs ? nom : 'Roboto-Regular.ttf');
  pdfMake.setFonts({
    Roboto: {
      normal: 'Roboto-Regular.ttf',
      bold: face('Roboto-Medium.ttf'),
      italics: face('Roboto-Italic.ttf'),
      bolditalics: face('Roboto-MediumItalic.ttf'),
    },
  });
  return pdfMake as unknown as GenerateurPdf;
}

export function chargerGenerateurPdf(): Promise<GenerateurPdf> {
  chargement ??= charger().catch((erreur: unknown) => {
    chargement = undefined; // a failed load (chunk not reachable) may be retried on the next document
    throw erreur;
  });
  return chargement;
}

/** Runs the generator on a description; its failures (a bad image, for one) reach the caller. */
export async function genererPdfDepuisDefinition(def: TDocumentDefinitions): Promise<string> {
  const generateur = await chargerGenerateurPdf();
  return generateur.createPdf(def).getBase64();
}

const FORMATS_DIRECTS = /^data:image\/(png|jpe?g);/i;

/**
 * The generator embeds only PNG and JPEG, while the profile accepts WebP pictures too: those are
 * redrawn as PNG by the web engine. A picture it cannot decode is left as is, and the generator
 * then reports it.
 */
export async function versPng(dataUrl: string | undefined): Promise<string | undefined> {
  if (!dataUrl || FORMATS_DIRECTS.test(dataUrl) || !dataUrl.startsWith('data:image/')) return dataUrl;
  if (typeof document === 'undefined' || typeof Image === 'undefined') return dataUrl;
  try {
    const image = new Image();
    image.src = dataUrl;
    await image.decode();
    const toile = document.createElement('canvas');
    toile.width = image.naturalWidth;
    toile.height = image.naturalHeight;
    const contexte = toile.getContext('2d');
    if (!contexte || toile.width === 0) return dataUrl;
    contexte.drawImage(image, 0, 0);
    return toile.toDataURL('image/png');
  } catch {
    return dataUrl;
  }
}

async function avecImagesCompatibles(doc: DocumentA4): Promise<DocumentA4> {
  const s = doc.structure;
  const [logoDataUrl, signatureDataUrl, cachetDataUrl] = await Promise.all([versPng(s.logoDataUrl), versPng(s.signatureDataUrl), versPng(s.cachetDataUrl)]);
  return { ...doc, structure: { ...s, logoDataUrl, signatureDataUrl, cachetDataUrl } };
}

/** The journal's head at printing time, so that the paper can later be checked against the books. */
export async function avecEmpreinteJournal(doc: DocumentA4): Promise<DocumentA4> {
  if (doc.empreinteJournal) return doc;
  const lue = await lireEmpreinteJournal();
  return { ...doc, empreinteJournal: lue.ok ? texteEmpreinte(lue.valeur) : MESSAGE_EMPREINTE_INDISPONIBLE };
}

export async function genererPdf(doc: DocumentA4): Promise<{ ok: true; base64: string }> {
  const complet = await avecEmpreinteJournal(await avecImagesCompatibles(doc));
  return { ok: true, base64: await genererPdfDepuisDefinition(construireDefinitionPdf(complet)) };
}
