// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApercuA4, calculerZoom, decouperPages, pasZoom } from './ApercuA4';
import type { DocumentA4 } from './types';

afterEach(cleanup);

describe('zoom of the preview', () => {
  const portrait = { l: 794, h: 1123 };
  it.each([
    ['width fit never exceeds 100 %', 'width', 1, { l: 2000, h: 900 }, portrait, 1],
    ['width fit of a narrow stage', 'width', 1, { l: 420, h: 900 }, portrait, 0.5038],
    ['page fit takes the smaller ratio', 'page', 1, { l: 1180, h: 700 }, portrait, 0.6055],
    ['a stage under 260 px counts as 240 available', 'page', 1, { l: 100, h: 100 }, portrait, 0.2137],
    ['never below 20 % (content taller than the sheet)', 'page', 1, { l: 300, h: 300 }, { l: 794, h: 2400 }, 0.2],
    ['a change of 0.004 or less is ignored', 'width', 0.505, { l: 420, h: 900 }, portrait, 0.505],
    ['manual keeps the zoom', 'manual', 1.64, { l: 420, h: 900 }, portrait, 1.64],
  ] as const)('%s', (_n, mode, zoom, scene, feuille, attendu) => {
    expect(calculerZoom(mode, zoom, scene, feuille)).toBe(attendu);
  });

  it.each([
    [1, 1, 1.12],
    [1, -1, 0.88],
    [0.25, -1, 0.2],
    [1.95, 1, 2],
    [0.2, -1, 0.2],
  ] as const)('step from %s by %i → %s', (z, sens, attendu) => {
    expect(pasZoom(z, sens)).toBe(attendu);
  });

  it.each([
    [16, 16, [16]],
    [17, 16, [16, 1]],
    [0, 10, [0]],
    [200, 10, Array(20).fill(10)],
  ])('%i rows by %i per page', (n, parPage, attendu) => {
    expect(decouperPages(Array.from({ length: n }, (_, i) => i), parPage).map((p) => p.length)).toEqual(attendu);
  });
});

describe('ApercuA4', () => {
  const doc: DocumentA4 = {
    titre: 'État — Caisse',
    dateDocument: '13/12/2026',
    structure: { nomOrganisme: 'Tontine Espoir', niveaux: ['Section A'], villeSignature: '', mentionsDroite: 'Congo' },
    orientation: 'portrait',
    entetes: ['N°', 'Montant'],
    lignes: Array.from({ length: 17 }, (_, i) => [`R${i + 1}`, '1 000 FCFA']),
    ligneTotaux: ['TOTAL (17)', '17 000 FCFA'],
    alignements: ['center', 'right'],
    signable: true,
  };
  const proprietes = () => ({
    doc,
    typeDocument: 'liste',
    onChangerOrientation: vi.fn(),
    onImprimer: vi.fn(),
    onTelechargerPdf: vi.fn(),
    onFermer: vi.fn(),
  });

  it('17 records in portrait: two pages, the second with one row, the totals row and the signature box', () => {
    const p = proprietes();
    render(<ApercuA4 {...p} />);
    expect(screen.getByTestId('doc-page-ind').textContent).toBe('Page 1 / 2');
    expect(screen.queryByTestId('apercu-totaux')).toBeNull();
    expect(screen.queryByTestId('apercu-signature')).toBeNull();
    expect(screen.getAllByRole('row')).toHaveLength(17);
    fireEvent.click(screen.getByTestId('doc-page-suiv'));
    expect(screen.getByTestId('doc-page-ind').textContent).toBe('Page 2 / 2');
    expect((screen.getByTestId('doc-page-suiv') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByRole('row')).toHaveLength(3);
    expect(screen.getByTestId('apercu-totaux').textContent).toContain('TOTAL (17)');
    expect(screen.getByTestId('apercu-signature').textContent).toContain('Fait à ________, le 13/12/2026');
    expect(screen.getByTestId('apercu-signature').textContent).toContain('Le Responsable');
    expect(screen.getByTestId('doc-a4-header-3col').textContent).toContain('Format : A4 Portrait');
    expect(screen.getByText('Format Portrait (A4 vertical) (210 × 297 mm) · 2 colonnes')).toBeTruthy();
  });

  it('zoom buttons switch to manual and stay within 20–200 %; Escape and both top buttons close', () => {
    const p = proprietes();
    render(<ApercuA4 {...p} />);
    for (let i = 0; i < 12; i++) fireEvent.click(screen.getByTestId('doc-zoom-plus'));
    expect(screen.getByTestId('doc-zoom-pct').textContent).toBe('200 %');
    fireEvent.click(screen.getByTestId('doc-zoom-moins'));
    expect(screen.getByTestId('doc-zoom-pct').textContent).toBe('188 %');
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByTestId('fermer-apercu'));
    fireEvent.click(screen.getByTestId('doc-btn-retour'));
    expect(p.onFermer).toHaveBeenCalledTimes(3);
    fireEvent.click(screen.getByTestId('orientation-apercu-landscape'));
    expect(p.onChangerOrientation).toHaveBeenCalledWith('landscape');
    expect(screen.queryByTestId('apercu-partager')).toBeNull();
    expect(screen.queryByTestId('apercu-ouvrir-externe')).toBeNull();
  });
});
