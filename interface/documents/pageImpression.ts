// The self-contained HTML page handed to the print dialog. Every inserted text is escaped.
import { resteSurUneLigne, styleCellule as presentationCellule, styleCelluleCss } from './presentation';
import type { AlignementCellule, AlignementH } from './preferences';
import { fonctionSignataire, imagesSignature, ligneFaitA, nomSignataire } from './definitionPdf';
import { COULEURS, FORMAT_COURT, metriquesPage } from './types';
import type { DocumentA4 } from './types';

export function echapperHtml(texte: unknown): string {
  if (texte === undefined || texte === null) return '';
  return String(texte).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

const avecSauts = (texte: string) => echapperHtml(texte).replace(/\n/g, '<br>');

function styleCellule(
  a: Partial<AlignementCellule> | undefined,
  colonne: AlignementH | undefined,
  densite: string,
  texte?: unknown,
  defautH: AlignementH = 'left',
): string {
  return styleCelluleCss(presentationCellule(a, colonne, densite, defautH)) + (resteSurUneLigne(texte) ? ';white-space:nowrap' : '');
}

export function construirePageImpression(doc: DocumentA4): string {
  const m = metriquesPage(doc.orientation);
  const s = doc.structure;
  const densite = doc.densiteTableau ?? 'normal';
  const logo = s.afficherLogo && s.logoDataUrl ? `<img class="logo" src="${echapperHtml(s.logoDataUrl)}" alt="Logo">` : '';
  const meta = [
    ...(s.mentionsDroite ? [avecSauts(s.mentionsDroite)] : []),
    ...(doc.reference ? [`Réf. : ${echapperHtml(doc.reference)}`] : []),
    `Date : ${echapperHtml(doc.dateDocument)}`,
  ].join('<br>');

  const entetes = doc.entetes
    .map((t, i) => `<th style="${styleCellule(doc.alignementsEntetes?.[i], doc.alignements[i], densite)}">${echapperHtml(t)}</th>`)
    .join('');
  const lignes = doc.lignes
    .map(
      (ligne, r) =>
        '<tr>' +
        doc.entetes
          .map((_, i) => `<td style="${styleCellule(doc.alignementsCellules?.[r]?.[i], doc.alignements[i], densite, ligne[i])}">${echapperHtml(ligne[i])}</td>`)
          .join('') +
        '</tr>',
    )
    .join('');
  const totaux =
    doc.ligneTotaux && doc.ligneTotaux.length > 0
      ? `<tr class="tot">${doc.entetes
          .map((_, i) => `<td style="${styleCellule(undefined, doc.alignements[i], densite, doc.ligneTotaux?.[i], i === 0 ? 'left' : 'right')}">${echapperHtml(doc.ligneTotaux?.[i])}</td>`)
          .join('')}</tr>`
      : '';
  const tableau = doc.entetes.length > 0 ? `<table><thead><tr>${entetes}</tr></thead><tbody>${lignes}${totaux}</tbody></table>` : '';

  let signature = '';
  if (doc.signable) {
    const images = imagesSignature(s);
    const visuels =
      images.signature || images.cachet
        ? `<div class="visuels">${images.signature ? `<img class="sig" src="${echapperHtml(images.signature)}" alt="Signature">` : ''}${
            images.cachet ? `<img class="cachet" src="${echapperHtml(images.cachet)}" alt="Cachet">` : ''
          }</div><div class="note">Signature importée</div>`
        : '<div class="place">Signature et cachet</div>';
    const nom = nomSignataire(s);
    signature =
      `<div class="signature"><div>${echapperHtml(ligneFaitA(s, doc.dateDocument))}</div>` +
      `<div class="fonction">${echapperHtml(fonctionSignataire(s))}</div>${visuels}` +
      (nom ? `<div class="nom">${echapperHtml(nom)}</div>` : '') +
      '</div>';
  }

  const css = [
    `@page{size:A4 ${m.orientation};margin:${m.margeCssMm}mm}`,
    `body{font-family:Inter,Arial,sans-serif;color:${COULEURS.texte};background:#fff;margin:0;padding:0;-webkit-print-color-adjust:exact;print-color-adjust:exact}`,
    `.bande{height:5px;background:linear-gradient(90deg,${COULEURS.bleu} 0%,${COULEURS.bleu} 74%,${COULEURS.or} 74%,${COULEURS.or} 100%);margin-bottom:10px}`,
    `.entete{display:grid;grid-template-columns:1fr auto 1fr;gap:14px;align-items:center;padding:12px;border-bottom:2px solid ${COULEURS.bleu};margin-bottom:16px}`,
    `.org{font-weight:800;color:${COULEURS.bleu};font-size:15px}`,
    '.logo{max-height:54px;max-width:110px;object-fit:contain}',
    `.meta{text-align:right;font-size:11.5px;color:${COULEURS.meta}}`,
    'h1{text-align:center;font-size:16px;text-transform:uppercase;margin:0 0 14px}',
    `table{width:100%;border-collapse:collapse;border:1pt solid ${COULEURS.regleExterieure};font-size:${m.orientation === 'portrait' ? 12 : 11}px}`,
    'thead{display:table-header-group}',
    'tr{break-inside:avoid;page-break-inside:avoid}',
    `th{background:${COULEURS.bleu};color:${COULEURS.blanc};border:.75pt solid ${COULEURS.bordureEntete}}`,
    `td{border:.75pt solid ${COULEURS.regleInterieure};overflow-wrap:anywhere}`,
    `tbody tr:nth-child(even){background:${COULEURS.zebre}}`,
    `tr.tot,tbody tr.tot:nth-child(even){background:${COULEURS.totaux}}`,
    'tr.tot td{font-weight:bold}',
    '.signature{margin:24px 0 0 auto;width:270px;text-align:center;font-size:12px;break-inside:avoid;page-break-inside:avoid}',
    '.fonction{font-weight:bold;margin-top:4px}',
    '.visuels{display:flex;justify-content:center;align-items:center;gap:12px;margin:8px 0}',
    '.sig{max-height:66px;max-width:130px}.cachet{max-height:76px;max-width:76px}',
    `.note{font-size:10px;font-style:italic;color:${COULEURS.regleExterieure}}`,
    `.place{font-size:11px;color:${COULEURS.regleExterieure};margin:26px 0 34px}`,
    `.nom{font-weight:800;color:${COULEURS.bleu};margin-top:6px}`,
    `.pied{margin-top:20px;padding-top:8px;border-top:1px solid ${COULEURS.reglePied};font-size:10.5px;color:${COULEURS.pied};display:flex;justify-content:space-between}`,
  ].join('');

  return (
    `<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>${echapperHtml(doc.titre)}</title><style>${css}</style></head><body>` +
    '<div class="bande"></div>' +
    `<div class="entete"><div class="org">${echapperHtml(s.nomOrganisme)}</div><div>${logo}</div><div class="meta">${meta}</div></div>` +
    `<h1>${echapperHtml(doc.titre)}</h1>` +
    tableau +
    signature +
    `<div class="pied"><span>${doc.empreinteJournal ? echapperHtml(`Empreinte du journal : ${doc.empreinteJournal}`) : ''}</span><span>${FORMAT_COURT[m.orientation]} · Page 1 / 1</span></div>` +
    '</body></html>'
  );
}
