// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useVisiteDocuments, type VisiteDocuments } from './etatDocuments';
import { enregistrerOrientation } from './preferences';

let visite: VisiteDocuments | null = null;
const tenir = (v: VisiteDocuments) => {
  visite = v;
};
function Sonde({ module }: { module: string }) {
  const v = useVisiteDocuments(module);
  useEffect(() => tenir(v), [v]);
  const e = v.etat;
  return <span>{`${e.moduleId}:${e.orientationListe}:${e.listeModifiee}:${e.alignementActif}`}</span>;
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('visit of a module', () => {
  it('is the state of the workspace that holds it: kept while it stays, fresh for a new holder', () => {
    enregistrerOrientation('liste', 'portrait');
    const vue = render(<Sonde module="module1" />);
    expect(vue.container.textContent).toBe('module1:portrait:false:false');
    act(() => visite!.modifier({ orientationListe: 'landscape', listeModifiee: true, alignementActif: true }));
    vue.rerender(<Sonde module="module1" />);
    expect(vue.container.textContent).toBe('module1:landscape:true:true');
    expect(visite!.lire().orientationListe).toBe('landscape');
    vue.unmount();
    // Two workspaces never share a visit.
    const autre = render(<Sonde module="module1" />);
    expect(autre.container.textContent).toBe('module1:portrait:false:false');
  });

  it('starting another module resets orientations, target and preview', () => {
    render(<Sonde module="module1" />);
    act(() => visite!.modifier({ listeModifiee: true, cible: { ligneId: 'a', colCle: 'b', rang: 1 }, apercu: { titre: 't', fiches: [], typeDocument: 'liste' } }));
    act(() => visite!.recommencer('module2'));
    expect(visite!.lire()).toMatchObject({ moduleId: 'module2', listeModifiee: false, cible: null, alignementActif: false, apercu: null });
  });
});
