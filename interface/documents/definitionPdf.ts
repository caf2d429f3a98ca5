// The PDF description of an A4 document, for the declarative PDF generator.
import type { Column, Content, ContentColumns, CustomTableLayout, TDocumentDefinitions, TableCell } from 'pdfmake/interfaces';
import { paddingPdf } from './preferences';
import { resteSurUneLigne } from './presentation';
import type { AlignementCellule, AlignementH } from './preferences';
import { COULEURS, FONCTION_DEFAUT, FORMAT_COURT, SANS_VILLE, metriquesPage } from './types';
import type { DocumentA4, StructureDocument } from './types';

const PART_BLEUE = 0.74;

export function policeTableau(orientation: string, nbEntetes: number): number {
  if (orientation === 'landscape') return nbEntetes >= 8 ? 8 : 8.5;
  return nbEntetes >= 6 ? 8.2 : 9;
}

export function largeursTableau(doc: DocumentA4): string[] {
  const l = doc.largeursColonnes;
  return l && l.length === doc.entetes.length ? [...l] : doc.entetes.map(() => '*');
}

/** Vertical alignment drawn as extra cell margin: pdfmake has no vertical alignment of its own. */
export function margeVerticale(a: Partial<AlignementCellule> | undefined): [number, number, number, number] | undefined {
  if (!a) return undefined;
  const c = a.pad === 'confort' ? 4 : a.pad === 'compact' ? 1.5 : 2.5;
  if (a.v === 'top') return [0, 0, 0, 2 * c];
  if (a.v === 'bottom') return [0, 2 * c, 0, 0];
  return a.pad === 'confort' ? [0, c, 0, c] : undefined;
}

export function lignesNonVides(lignes: readonly (string | undefined)[]): string[] {
  return lignes.map((l) => (l ?? '').trim()).filter((l) => l !== '');
}

export function imagesSignature(s: StructureDocument): { signature?: string; cachet?: string } {
  return {
    ...(s.apposerSignature && s.signatureDataUrl ? { signature: s.signatureDataUrl } : {}),
    ...(s.apposerCachet && s.cachetDataUrl ? { cachet: s.cachetDataUrl } : {}),
  };
}

export function ligneFaitA(s: StructureDocument, date: string): string {
  return `Fait à ${(s.villeSignature ?? '').trim() || SANS_VILLE}, le ${date}`;
}

export function fonctionSignataire(s: StructureDocument): string {
  return (s.signataireFonction ?? '').trim() || FONCTION_DEFAUT;
}

export function nomSignataire(s: StructureDocument): string {
  return [s.signataireTitre, s.signataireNom].map((t) => (t ?? '').trim()).filter(Boolean).join(' ');
}

function entete(doc: DocumentA4): ContentColumns {
  const s = doc.structure;
  const gauche = lignesNonVides([s.nomOrganisme, ...(s.niveaux ?? [])]);
  const droite = lignesNonVides([
    ...(s.mentionsDroite ?? '').split('\n'),
    doc.reference ? `Réf. : ${doc.reference}` : undefined,
    `Date : ${doc.dateDocument}`,
  ]);
  const logo: Content = s.afficherLogo && s.logoDataUrl ? { image: s.logoDataUrl, fit: [96, 54], alignment: 'center' } : { text: '' };
  return {
    columns: [
      { width: '*', stack: gauche.map((t) => ({ text: t, fontSize: 9.5, bold: true, color: COULEURS.bleu, alignment: 'left' })) },
      { width: 108, stack: [logo] },
      { width: '*', stack: droite.map((t) => ({ text: t, fontSize: 8.5, color: COULEURS.meta, alignment: 'right' })) },
    ],
    columnGap: 10,
    margin: [0, 0, 0, 10],
  };
}

function blocSignature(doc: DocumentA4): Content {
  const s = doc.structure;
  const images = imagesSignature(s);
  const pile: Content[] = [
    { text: ligneFaitA(s, doc.dateDocument), fontSize: 8.5, color: COULEURS.lieuDate, margin: [0, 0, 0, 5] },
    { text: fonctionSignataire(s), fontSize: 10, bold: true, margin: [0, 0, 0, 8] },
  ];
  if (images.signature || images.cachet) {
    const rangee: Column[] = [{ width: '*', text: '' }];
    if (images.signature) rangee.push({ width: 'auto', stack: [{ image: images.signature, fit: [105, 64] }] });
    if (images.cachet) rangee.push({ width: 'auto', stack: [{ image: images.cachet, fit: [72, 72] }] });
    rangee.push({ width: '*', text: '' });
    pile.push({
      columns: rangee,
      columnGap: 8,
      margin: [0, 2, 0, 6],
    });
    pile.push({ text: 'Signature importée', fontSize: 7, italics: true, color: COULEURS.regleExterieure, margin: [0, 0, 0, 4] });
  } else {
    pile.push({ text: 'Signature et cachet', fontSize: 8, color: COULEURS.pied, margin: [0, 18, 0, 32] });
  }
  const nom = nomSignataire(s);
  if (nom) pile.push({ text: nom, fontSize: 10, bold: true, color: COULEURS.bleu });
  return {
    unbreakable: true,
    margin: [0, 22, 0, 0],
    columns: [{ width: '*', text: '' }, { width: 240, stack: pile, alignment: 'center' }],
  };
}

function blocRubriques(doc: DocumentA4): Content {
  return {
    table: {
      widths: [150, '*'],
      body: (doc.rubriques ?? []).map((r) => [
        { text: r.libelle, bold: true, color: COULEURS.bleu },
        { text: r.valeur },
      ]),
    },
    layout: 'noBorders',
    margin: [0, 0, 0, 12],
  };
}

function blocSignataires(roles: readonly string[]): Content {
  return {
    unbreakable: true,
    margin: [0, 24, 0, 0],
    columns: roles.map((role) => ({
      width: '*',
      stack: [
        { text: role, bold: true, fontSize: 9, alignment: 'center' },
        { canvas: [{ type: 'line', x1: 10, y1: 40, x2: 110, y2: 40, lineWidth: 0.6, lineColor: COULEURS.regleExterieure }], alignment: 'center' },
        { text: 'Nom et signature', fontSize: 7, color: COULEURS.pied, alignment: 'center', margin: [0, 3, 0, 0] },
      ],
    })),
    columnGap: 10,
  };
}

function alignementColonne(doc: DocumentA4, i: number): AlignementH {
  return doc.alignements[i] ?? 'left';
}

function tableau(doc: DocumentA4, orientation: 'portrait' | 'landscape'): Content {
  const police = policeTableau(orientation, doc.entetes.length);
  // An amount or a date is one unbreakable word: its column is then never narrower than it, as on
  // the preview and the print page ("50 000 FCFA" would otherwise break before the currency).
  const insecable = (texte: string) => (resteSurUneLigne(texte) ? { noWrap: true } : {});
  const cellule = (texte: string, a: Partial<AlignementCellule> | undefined, i: number, extra: object): TableCell => {
    const marge = margeVerticale(a);
    return { text: texte, alignment: a?.h ?? alignementColonne(doc, i), ...(marge ? { margin: marge } : {}), ...insecable(texte), ...extra };
  };
  const corps: TableCell[][] = [
    doc.entetes.map((t, i) => cellule(t, doc.alignementsEntetes?.[i], i, { bold: true, color: COULEURS.blanc, fillColor: COULEURS.bleu })),
    ...doc.lignes.map((ligne, r) =>
      doc.entetes.map((_, i) => cellule(ligne[i] ?? '', doc.alignementsCellules?.[r]?.[i], i, r % 2 === 1 ? { fillColor: COULEURS.zebre } : {})),
    ),
  ];
  if (doc.ligneTotaux && doc.ligneTotaux.length > 0) {
    const totaux = doc.ligneTotaux;
    corps.push(
      doc.entetes.map((_, i) => ({ text: totaux[i] ?? '', bold: true, fillColor: COULEURS.totaux, alignment: alignementColonne(doc, i), ...insecable(totaux[i] ?? '') })),
    );
  }
  const pad = paddingPdf(doc.densiteTableau ?? 'normal', orientation);
  const nbLignes = corps.length;
  const nbColonnes = doc.entetes.length;
  const mise: CustomTableLayout = {
    hLineWidth: (i) => (i === 0 || i === 1 || i === nbLignes ? 0.9 : 0.65),
    vLineWidth: (i) => (i === 0 || i === nbColonnes ? 0.9 : 0.65),
    hLineColor: (i) => (i === 0 || i === nbLignes ? COULEURS.regleExterieure : COULEURS.regleInterieure),
    vLineColor: (i) => (i === 0 || i === nbColonnes ? COULEURS.regleExterieure : COULEURS.regleInterieure),
    paddingLeft: () => pad.h,
    paddingRight: () => pad.h,
    paddingTop: () => pad.v,
    paddingBottom: () => pad.v,
  };
  return { table: { headerRows: 1, dontBreakRows: true, widths: largeursTableau(doc), body: corps }, layout: mise, fontSize: police };
}

export function construireDefinitionPdf(doc: DocumentA4): TDocumentDefinitions {
  const m = metriquesPage(doc.orientation);
  const bleu = Math.round(PART_BLEUE * m.largeurUtilePt);
  const contenu: Content[] = [
    {
      canvas: [
        { type: 'rect', x: 0, y: 0, w: bleu, h: 5, color: COULEURS.bleu },
        { type: 'rect', x: bleu, y: 0, w: m.largeurUtilePt - bleu, h: 5, color: COULEURS.or },
      ],
      margin: [0, 0, 0, 10],
    },
    entete(doc),
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0, x2: m.largeurUtilePt, y2: 0, lineWidth: 1.5, lineColor: COULEURS.bleu },
        { type: 'line', x1: 0, y1: 3, x2: m.largeurUtilePt, y2: 3, lineWidth: 0.8, lineColor: COULEURS.or },
      ],
      margin: [0, 0, 0, 14],
    },
    { text: doc.titre.toUpperCase(), style: 'titre', alignment: 'center', margin: [0, 0, 0, 12] },
  ];
  if (doc.rubriques && doc.rubriques.length > 0) contenu.push(blocRubriques(doc));
  if (doc.entetes.length > 0) contenu.push(tableau(doc, m.orientation));
  if (doc.signataires && doc.signataires.length > 0) contenu.push(blocSignataires(doc.signataires));
  else if (doc.signable) contenu.push(blocSignature(doc));
  const format = FORMAT_COURT[m.orientation];
  return {
    pageSize: 'A4',
    pageOrientation: m.orientation,
    pageMargins: [m.margePt, m.margePt, m.margePt, 42],
    info: { title: doc.titre },
    defaultStyle: { font: 'Roboto', fontSize: m.taillePolicePt, color: COULEURS.texte },
    styles: { titre: { fontSize: 13.5, bold: true, color: COULEURS.texte } },
    content: contenu,
    footer: (page: number, pages: number) => ({
      columns: [
        { width: '*', text: doc.empreinteJournal ? `Empreinte du journal : ${doc.empreinteJournal}` : '', fontSize: 6.5, color: COULEURS.pied, alignment: 'left' },
        { width: 'auto', text: `${format} · Page ${page} sur ${pages}`, fontSize: 7.5, color: COULEURS.pied, alignment: 'right' },
      ],
      margin: [28, 8, 28, 16],
    }),
  };
}
