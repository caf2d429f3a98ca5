// Training certificate (one module passed) or diploma (all five), as a PDF description.
import type { Content, TDocumentDefinitions } from 'pdfmake/interfaces';
import { DESCRIPTEUR_APPLICATION } from '../descripteur';
import { CACHET_EDITEUR_SVG, EDITEUR, LOGO_EDITEUR_SVG, SIGNATURE_EDITEUR_SVG } from './editeur';
import { COULEURS } from './types';

export interface TitreFormation {
  /** "diplome" for the diploma; any other value is a module certificate. */
  typeTitre: string;
  apprenant: string;
  moduleNom?: string;
  note?: number | string;
  reference: string;
  dateReussite: string;
  dateDelivrance: string;
}

export const estDiplome = (t: Pick<TitreFormation, 'typeTitre'>): boolean => t.typeTitre === 'diplome';

export function nomFichierTitre(t: TitreFormation): string {
  return `${estDiplome(t) ? 'Diplome' : 'Certificat'}-KOVALI-${t.reference}.pdf`;
}

export function construireDefinitionTitre(t: TitreFormation): TDocumentDefinitions {
  const diplome = estDiplome(t);
  const { nom: application, version } = DESCRIPTEUR_APPLICATION;
  const editeur = EDITEUR.nom;
  const moduleNom = t.moduleNom ?? '';
  const note = t.note ?? 0;
  const declaration = diplome
    ? `${editeur} certifie que ${t.apprenant} a complété et réussi avec succès l'ensemble des 5 modules de la formation officielle à l'utilisation de l'application métier ${application} (v${version}).`
    : `${editeur} certifie que ${t.apprenant} a réussi avec succès le module « ${moduleNom} » de la formation officielle à l'utilisation de ${application}, avec la note vérifiée de ${note}/20 (seuil requis : 14/20).`;
  const libelle = (text: string) => ({ text, bold: true, fillColor: COULEURS.zebre });
  const meta = { fontSize: 8.5, color: COULEURS.meta };

  const contenu: Content[] = [
    {
      canvas: [
        { type: 'rect', x: 0, y: 0, w: 390, h: 8, color: COULEURS.bleu },
        { type: 'rect', x: 390, y: 0, w: 133, h: 8, color: COULEURS.or },
      ],
      margin: [0, 0, 0, 16],
    },
    {
      columns: [
        {
          width: '*',
          stack: [
            { text: editeur, fontSize: 16, bold: true, color: COULEURS.bleu },
            { text: EDITEUR.slogan, fontSize: 8.5, italics: true, color: COULEURS.lieuDate },
            { text: `WhatsApp officiel : ${EDITEUR.whatsapp}`, ...meta, margin: [0, 3, 0, 0] },
          ],
        },
        { width: 130, stack: [{ svg: LOGO_EDITEUR_SVG, fit: [120, 60], alignment: 'center' }] },
        {
          width: '*',
          alignment: 'right',
          stack: [
            { text: `Réf. : ${t.reference}`, fontSize: 9, bold: true },
            { text: `Réussite : ${t.dateReussite}`, ...meta },
            { text: `Délivré le : ${t.dateDelivrance}`, ...meta },
          ],
        },
      ],
      margin: [0, 0, 0, 14],
    },
    {
      canvas: [
        { type: 'line', x1: 0, y1: 0, x2: 523, y2: 0, lineWidth: 1.8, lineColor: COULEURS.bleu },
        { type: 'line', x1: 0, y1: 3, x2: 523, y2: 3, lineWidth: 0.9, lineColor: COULEURS.or },
      ],
      margin: [0, 0, 0, 26],
    },
    {
      text: diplome ? 'DIPLÔME OFFICIEL KOVALI DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE',
      alignment: 'center',
      fontSize: 17,
      bold: true,
      color: COULEURS.bleu,
      margin: [0, 0, 0, 14],
    },
    { text: 'Décerné à', alignment: 'center', fontSize: 11, color: COULEURS.pied, margin: [0, 0, 0, 6] },
    { text: t.apprenant, alignment: 'center', fontSize: 20, bold: true, color: COULEURS.texte, margin: [0, 0, 0, 18] },
    { text: declaration, alignment: 'center', fontSize: 11.5, lineHeight: 1.5, margin: [24, 0, 24, 24] },
    {
      table: {
        widths: ['*', '*'],
        body: [
          [libelle('Application métier'), `${application} (v${version})`],
          [libelle(diplome ? 'Parcours validé' : 'Module validé'), diplome ? 'Intégralité des 5 modules métier' : `${moduleNom} — Note ${note}/20`],
          [libelle('Date de réussite / Date de délivrance'), `${t.dateReussite} / ${t.dateDelivrance}`],
        ],
      },
      layout: {
        hLineWidth: () => 0.75,
        vLineWidth: () => 0.75,
        hLineColor: () => COULEURS.regleInterieure,
        vLineColor: () => COULEURS.regleInterieure,
        paddingLeft: () => 8,
        paddingRight: () => 8,
        paddingTop: () => 6,
        paddingBottom: () => 6,
      },
      margin: [24, 0, 24, 28],
    },
    {
      unbreakable: true,
      columns: [
        { width: '*', text: '' },
        {
          width: 270,
          alignment: 'center',
          stack: [
            { text: `Fait à ${EDITEUR.villeSignature}, le ${t.dateDelivrance}`, fontSize: 9, color: COULEURS.lieuDate, margin: [0, 0, 0, 4] },
            { text: `POUR ${editeur}`, fontSize: 8.5, bold: true, color: COULEURS.bleu },
            { text: 'Le Manager', fontSize: 12, bold: true, color: COULEURS.texte, margin: [0, 2, 0, 8] },
            {
              columns: [
                { width: '*', text: '' },
                { width: 'auto', stack: [{ svg: SIGNATURE_EDITEUR_SVG, fit: [118, 76] }] },
                { width: 'auto', stack: [{ svg: CACHET_EDITEUR_SVG, fit: [94, 94] }] },
                { width: '*', text: '' },
              ],
              columnGap: 10,
              margin: [0, 0, 0, 8],
            },
            { canvas: [{ type: 'line', x1: 20, y1: 0, x2: 250, y2: 0, lineWidth: 1.2, lineColor: COULEURS.or }], margin: [0, 0, 0, 6] },
            { text: EDITEUR.signataire, fontSize: 11.5, bold: true, color: COULEURS.bleu },
          ],
        },
      ],
    },
  ];

  return {
    pageSize: 'A4',
    pageOrientation: 'portrait',
    pageMargins: [36, 32, 36, 40],
    info: { title: diplome ? 'Diplôme KOVALI' : 'Certificat KOVALI' },
    defaultStyle: { font: 'Roboto', fontSize: 10, color: COULEURS.texte },
    content: contenu,
    footer: () => ({
      columns: [
        { width: '*', text: `${editeur} — ${EDITEUR.slogan} · ${EDITEUR.whatsapp}`, fontSize: 7.5, color: COULEURS.pied },
        { width: 'auto', text: `Réf. ${t.reference} · Page 1 / 1`, fontSize: 7.5, color: COULEURS.pied, alignment: 'right' },
      ],
      margin: [36, 8, 36, 14],
    }),
  };
}
