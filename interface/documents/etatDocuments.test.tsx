// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { lireEtat, modifierEtat, useEtatDocuments } from './etatDocuments';
import { enregistrerOrientation } from './preferences';

function Sonde({ module }: { module: string }) {
  const e = useEtatDocuments(module);
  return <span>{`${e.moduleId}:${e.orientationListe}:${e.listeModifiee}`}</span>;
}
const attendre = () => act(() => new Promise((r) => setTimeout(r, 5)));

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('visit of a module', () => {
  it('keeps the list orientation while a document control stays mounted, restores the preferences on the next visit', async () => {
    enregistrerOrientation('liste', 'portrait');
    const vue = render(<Sonde module="module1" />);
    expect(vue.container.textContent).toBe('module1:portrait:false');
    act(() => modifierEtat({ orientationListe: 'landscape', listeModifiee: true }));
    // From the list to the record view: one control unmounts as another mounts.
    vue.rerender(<Sonde key="fiche" module="module1" />);
    await attendre();
    expect(vue.container.textContent).toBe('module1:landscape:true');
    vue.unmount();
    await attendre();
    const retour = render(<Sonde module="module1" />);
    expect(retour.container.textContent).toBe('module1:portrait:false');
  });

  it('opening another module starts from that module with its own table settings', () => {
    render(<Sonde module="module1" />);
    act(() => modifierEtat({ listeModifiee: true }));
    cleanup();
    render(<Sonde module="module2" />);
    expect(lireEtat()).toMatchObject({ moduleId: 'module2', listeModifiee: false, cible: null, alignementActif: false });
  });
});
