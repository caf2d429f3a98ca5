import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import type { ContentCanvas, ContentTable, CustomTableLayout, TDocumentDefinitions, TableCell } from 'pdfmake/interfaces';
import { construireDefinitionPdf, largeursTableau, margeVerticale, policeTableau } from './definitionPdf';
import { construirePageImpression, echapperHtml } from './pageImpression';
import type { DocumentA4 } from './types';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const doc = (extra: Partial<DocumentA4> = {}): DocumentA4 => ({
  titre: 'État — Caisse',
  dateDocument: '13/12/2026',
  structure: { nomOrganisme: 'Tontine Espoir', mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)', villeSignature: 'Pointe-Noire', signataireFonction: 'Trésorière' },
  orientation: 'portrait',
  entetes: ['A', 'B'],
  lignes: [['1', '2'], ['3', '4'], ['5', '6']],
  alignements: ['left', 'right'],
  signable: true,
  ...extra,
});

const contenu = (d: DocumentA4) => construireDefinitionPdf(d).content as object[];
const table = (d: DocumentA4) => contenu(d).find((c) => 'table' in c) as ContentTable;
const texteSignature = (d: DocumentA4): string => JSON.stringify(contenu(d).find((c) => 'unbreakable' in c) ?? null);

interface GenerateurNode {
  sharedVirtualfs: { writeFileSync(nom: string, contenu: Buffer): void };
  setFonts(polices: object): void;
  setUrlAccessPolicy(permis: () => boolean): void;
  setLocalAccessPolicy(permis: () => boolean): void;
  createPdf(def: TDocumentDefinitions): { getBuffer(): Promise<Buffer> };
}

function generateurNode(): GenerateurNode {
  const exiger = createRequire(import.meta.url);
  const generateur = exiger('pdfmake') as GenerateurNode;
  for (const [nom, base64] of Object.entries(exiger('pdfmake/build/vfs_fonts') as Record<string, string>)) {
    generateur.sharedVirtualfs.writeFileSync(nom, Buffer.from(base64, 'base64'));
  }
  generateur.setUrlAccessPolicy(() => false);
  generateur.setLocalAccessPolicy(() => false);
  generateur.setFonts({ Roboto: { normal: 'Roboto-Regular.ttf', bold: 'Roboto-Medium.ttf', italics: 'Roboto-Italic.ttf', bolditalics: 'Roboto-MediumItalic.ttf' } });
  return generateur;
}

/** The text and number of lines of every table cell, once the real generator has laid the page out. */
async function cellulesMisesEnPage(d: DocumentA4): Promise<{ texte: string; lignes: number }[]> {
  const def = construireDefinitionPdf(d);
  await generateurNode().createPdf(def).getBuffer();
  // The generator lays the description out in place, one position per line written.
  const corps = (def.content as object[]).find((c): c is ContentTable => 'table' in c)!.table.body as { text: string; positions?: unknown[] }[][];
  return corps.flat().map((c) => ({ texte: c.text, lignes: c.positions?.length ?? 0 }));
}

describe('construireDefinitionPdf', () => {
  it.each([
    ['portrait', 595.28, 399, 140, 9],
    ['landscape', 841.89, 582, 204, 8.5],
  ] as const)('%s: page, margins, band split, default style', (orientation, _l, bleu, or, police) => {
    const def = construireDefinitionPdf(doc({ orientation }));
    expect(def).toMatchObject({ pageSize: 'A4', pageOrientation: orientation, pageMargins: [28, 28, 28, 42] });
    expect(def.defaultStyle).toEqual({ font: 'Roboto', fontSize: police, color: '#111318' });
    const bande = contenu(doc({ orientation }))[0] as ContentCanvas;
    expect(bande.canvas).toEqual([
      { type: 'rect', x: 0, y: 0, w: bleu, h: 5, color: '#1D3F91' },
      { type: 'rect', x: bleu, y: 0, w: or, h: 5, color: '#E8A808' },
    ]);
  });

  it.each([
    ['portrait', 5, 9],
    ['portrait', 6, 8.2],
    ['landscape', 7, 8.5],
    ['landscape', 9, 8],
  ] as const)('table font: %s with %i headings → %s', (o, n, attendu) => {
    expect(policeTableau(o, n)).toBe(attendu);
    const e = Array.from({ length: n }, (_, i) => `c${i}`);
    expect(table(doc({ orientation: o, entetes: e, lignes: [e] })).fontSize).toBe(attendu);
  });

  it.each([
    ['matching count', ['34%', '66%'], ['34%', '66%']],
    ['different count', ['19%', '31%', '50%'], ['*', '*']],
    ['absent', undefined, ['*', '*']],
  ])('column widths: %s', (_n, largeurs, attendu) => {
    expect(largeursTableau(doc({ largeursColonnes: largeurs }))).toEqual(attendu);
  });

  it('heading, zebra body rows, totals row and alignment fallbacks', () => {
    const t = table(
      doc({
        ligneTotaux: ['TOTAL (3)', '12'],
        alignementsEntetes: [{ h: 'center', v: 'middle', pad: 'normal' }, { h: 'right', v: 'top', pad: 'confort' }],
        alignementsCellules: [[{ h: 'right', v: 'bottom', pad: 'compact' }, { h: 'left', v: 'middle', pad: 'normal' }]],
      }),
    );
    const corps = t.table.body as (TableCell & Record<string, unknown>)[][];
    expect(t.table.headerRows).toBe(1);
    expect(t.table.dontBreakRows).toBe(true);
    expect(corps[0][0]).toMatchObject({ text: 'A', bold: true, color: '#FFFFFF', fillColor: '#1D3F91', alignment: 'center' });
    expect(corps[0][1]).toMatchObject({ alignment: 'right', margin: [0, 0, 0, 8] });
    expect(corps[1][0]).toMatchObject({ alignment: 'right', margin: [0, 3, 0, 0] });
    expect(corps[1][0].fillColor).toBeUndefined();
    expect(corps[2][1]).toMatchObject({ alignment: 'right', fillColor: '#F8FAFC' });
    expect(corps[3][0].fillColor).toBeUndefined();
    expect(corps[4]).toEqual([
      { text: 'TOTAL (3)', bold: true, fillColor: '#E4E7EC', alignment: 'left' },
      { text: '12', bold: true, fillColor: '#E4E7EC', alignment: 'right', noWrap: true },
    ]);
  });

  it('laid out by the generator, amounts and dates keep to one line beside a long description', async () => {
    const cellules = await cellulesMisesEnPage(
      doc({
        entetes: ['Date', 'Pièce', 'Opération', 'Dû', 'Versé', 'Reçu', 'Retard'],
        lignes: [
          ['05/12/2026', 'REC-901', 'Cotisation Tontine Femmes Marché Total — Semaine 09', '50 000 FCFA', '20 000 FCFA', '', '30 000 FCFA'],
          ['06/12/2026', 'CAI-901', 'Caisse de secours — Prêt court terme accordé à un membre : Prêt urgence — AWA Moukoko (sortie 15 000 FCFA)', '', '', '', ''],
        ],
        ligneTotaux: ['Totaux', '', '', '100 000 FCFA', '70 000 FCFA', '0 FCFA', '-30 000 FCFA'],
        alignements: ['left', 'left', 'left', 'right', 'right', 'right', 'right'],
        largeursColonnes: ['auto', 'auto', '*', 'auto', 'auto', 'auto', 'auto'],
      }),
    );
    const insecables = cellules.filter((c) => /^-?\d[\d ]* FCFA$|^\d\d\/\d\d\/\d{4}$/.test(c.texte));
    expect(insecables).toHaveLength(9);
    for (const c of insecables) expect(c, c.texte).toMatchObject({ lignes: 1 });
    // The page was too narrow for everything on one line: the description gave way, not the amounts.
    expect(cellules.find((c) => c.texte.startsWith('Caisse de secours'))!.lignes).toBeGreaterThan(1);
  });

  it('rules: 0.9 outer and under the heading, 0.65 inside; outer colour only on the frame', () => {
    const t = table(doc());
    const l = t.layout as CustomTableLayout;
    const noeud = {} as never;
    expect([0, 1, 2, 3, 4].map((i) => (l.hLineWidth as (i: number, n: never) => number)(i, noeud))).toEqual([0.9, 0.9, 0.65, 0.65, 0.9]);
    expect([0, 1, 2].map((i) => (l.vLineWidth as (i: number, n: never) => number)(i, noeud))).toEqual([0.9, 0.65, 0.9]);
    expect([0, 1, 2, 4].map((i) => (l.hLineColor as unknown as (i: number, n: never) => string)(i, noeud))).toEqual(['#64748B', '#94A3B8', '#94A3B8', '#64748B']);
    expect([0, 1, 2].map((i) => (l.vLineColor as unknown as (i: number, n: never) => string)(i, noeud))).toEqual(['#64748B', '#94A3B8', '#64748B']);
  });

  it.each([
    ['compact', 'portrait', 3.5, 3],
    ['confort', 'portrait', 7, 7.2],
    ['normal', 'landscape', 5, 4.8],
  ] as const)('cell padding for %s in %s', (densiteTableau, orientation, h, v) => {
    const l = table(doc({ densiteTableau, orientation })).layout as CustomTableLayout;
    const appel = (f: unknown) => (f as (i: number, n: never) => number)(0, {} as never);
    expect([appel(l.paddingLeft), appel(l.paddingRight), appel(l.paddingTop), appel(l.paddingBottom)]).toEqual([h, h, v, v]);
  });

  it.each([
    [{ v: 'middle', pad: 'normal' }, undefined],
    [{ v: 'middle', pad: 'confort' }, [0, 4, 0, 4]],
    [{ v: 'top', pad: 'compact' }, [0, 0, 0, 3]],
    [{ v: 'bottom', pad: 'normal' }, [0, 5, 0, 0]],
    [undefined, undefined],
  ] as const)('vertical alignment as margin: %j', (a, attendu) => {
    expect(margeVerticale(a)).toEqual(attendu);
  });

  it.each([
    ['empty city and function', { villeSignature: '', signataireFonction: ' ' }, ['Fait à ________, le 13/12/2026', 'Le Responsable', 'Signature et cachet'], ['Signature importée']],
    ['apposerSignature without a picture', { apposerSignature: true }, ['Signature et cachet'], ['Signature importée']],
    ['imported stamp only', { apposerCachet: true, cachetDataUrl: PNG }, ['Signature importée', '[72,72]'], ['Signature et cachet', '[105,64]']],
    ['title and name', { signataireTitre: 'Mme', signataireNom: 'Awa' }, ['Mme Awa', 'Trésorière', 'Fait à Pointe-Noire'], []],
  ])('signature block: %s', (_n, profil, present, absent) => {
    const d = doc();
    const texte = texteSignature({ ...d, structure: { ...d.structure, ...profil } });
    for (const t of present) expect(texte).toContain(t);
    for (const t of absent) expect(texte).not.toContain(t);
  });

  it('no signature block when not signable; letterhead keeps only non-empty lines; reference line only with a reference', () => {
    expect(texteSignature(doc({ signable: false }))).toBe('null');
    const d = doc({ reference: 'REC-7', structure: { nomOrganisme: 'Org', niveaux: ['', 'Section A'], afficherLogo: true, logoDataUrl: PNG } });
    const entete = JSON.stringify(contenu(d)[1]);
    expect(entete).toContain('"Org"');
    expect(entete).toContain('"Section A"');
    expect(entete).toContain('Réf. : REC-7');
    expect(entete).toContain('"fit":[96,54]');
    expect(JSON.stringify(contenu(doc())[1])).not.toContain('Réf.');
    expect(JSON.stringify(contenu(doc())[1])).not.toContain('image');
  });

  it('footer on every page names the format and the page count', () => {
    const pied = construireDefinitionPdf(doc({ orientation: 'landscape' })).footer as (p: number, n: number) => unknown;
    expect(JSON.stringify(pied(2, 5))).toContain('A4 Paysage · Page 2 sur 5');
    expect(pied(1, 1)).toMatchObject({ margin: [28, 8, 28, 16] });
  });

  it('the title is printed in capitals', () => {
    expect(contenu(doc())[3]).toMatchObject({ text: 'ÉTAT — CAISSE', style: 'titre', alignment: 'center' });
  });
});

describe('construirePageImpression', () => {
  it('escapes every inserted text', () => {
    expect(echapperHtml('<a href="x">&</a>')).toBe('&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;');
    expect(echapperHtml(undefined)).toBe('');
    const html = construirePageImpression(doc({ titre: 'A <b> & "c"', lignes: [['<script>alert(1)</script>', 'Fils & "Cie"']], reference: '<R>' }));
    expect(html).not.toContain('<script>');
    expect(html).not.toContain('<b>');
    expect(html).toContain('&lt;script&gt;alert(1)&lt;/script&gt;');
    expect(html).toContain('<title>A &lt;b&gt; &amp; &quot;c&quot;</title>');
    expect(html).toContain('Réf. : &lt;R&gt;');
  });

  it.each([
    ['portrait', '@page{size:A4 portrait;margin:12mm}', 'font-size:12px', 'A4 Portrait · Page 1 / 1'],
    ['landscape', '@page{size:A4 landscape;margin:10mm}', 'font-size:11px', 'A4 Paysage · Page 1 / 1'],
  ] as const)('%s page rule, table font and footer', (orientation, page, police, pied) => {
    const html = construirePageImpression(doc({ orientation }));
    expect(html.startsWith('<!doctype html><html lang="fr">')).toBe(true);
    expect(html).toContain(page);
    expect(html).toContain(police);
    expect(html).toContain(pied);
  });

  it('cells carry their alignment and padding; the totals row has its class', () => {
    const html = construirePageImpression(
      doc({ densiteTableau: 'compact', ligneTotaux: ['TOTAL (3)', '9'], alignementsCellules: [[{ h: 'center', v: 'top', pad: 'confort' }, { h: 'right', v: 'middle', pad: 'compact' }]] }),
    );
    expect(html).toContain('<td style="text-align:center;vertical-align:top;padding:14px 16px;white-space:nowrap">1</td>');
    // Numbers and amounts never break across lines.
    expect(html).toContain('<td style="text-align:right;vertical-align:middle;padding:6px 9px;white-space:nowrap">4</td>');
    expect(html).toContain('<tr class="tot"><td style="text-align:left;vertical-align:middle;padding:6px 9px">TOTAL (3)</td>');
    expect(html).toContain('Signature et cachet');
    expect(construirePageImpression(doc({ lignes: [['Maman Ngalula', '1 250 000 FCFA']] }))).toContain('white-space:nowrap">1 250 000 FCFA</td>');
    expect(construirePageImpression(doc({ lignes: [['Maman Ngalula', '1 250 000 FCFA']] }))).not.toContain('white-space:nowrap">Maman Ngalula');
    expect(construirePageImpression(doc({ lignes: [['Maman Ngalula', '28/11/2026']] }))).toContain('white-space:nowrap">28/11/2026</td>');
    expect(construirePageImpression(doc({ signable: false }))).not.toContain('Fait à');
  });
});
