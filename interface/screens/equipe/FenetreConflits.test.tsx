// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ConflitSync, ResultatResolution } from '../../team/conflits';
import { ContexteShell, type ApiShell, type DialogueRetour } from '../shell/contexte';
import { FournisseurConflits, useConflitsSync, type ResolveurConflit } from './FenetreConflits';

vi.setConfig({ testTimeout: 30_000 });
afterEach(cleanup);

const conflit = (id: string, source: ConflitSync['source'] = 'wifi'): ConflitSync => ({
  id,
  table: 'cotisations_tontine',
  local: { id, version_enregistrement: 3, nom_membre: 'Awa', montant_verse: 5000 },
  distant: { id, version_enregistrement: 5, nom_membre: 'Awa', montant_verse: 7000 },
  source,
});

function monter() {
  const retours: DialogueRetour[] = [];
  const shell = {
    enregistrerEtapeRetour: (_etape: string, d: DialogueRetour) => {
      retours.push(d);
      return () => undefined;
    },
    recompter: async () => undefined,
    afficherMessage: () => undefined,
  } as unknown as ApiShell;
  let api: ReturnType<typeof useConflitsSync> | null = null;
  function Sonde() {
    api = useConflitsSync();
    return null;
  }
  const afficher = vi.fn();
  render(
    <ContexteShell.Provider value={shell}>
      <FournisseurConflits afficher={afficher}>
        <Sonde />
      </FournisseurConflits>
    </ContexteShell.Provider>,
  );
  return { ajouter: (c: ConflitSync[], r?: ResolveurConflit) => act(() => api!.ajouterConflits(c, r)), retours, afficher };
}

const titre = () => screen.getByTestId('conflit-titre').textContent;

describe('FenetreConflits', () => {
  it('shows the first conflict with the count, settles it, then the next one', async () => {
    const { ajouter, afficher } = monter();
    let finir: (r: ResultatResolution) => void = () => undefined;
    const resoudre = vi.fn(() => new Promise<ResultatResolution>((ok) => (finir = ok)));
    ajouter([conflit('aaaaaaaaaaaa-1111'), conflit('bbbbbbbbbbbb-2222', 'paquet')], resoudre);

    expect(titre()).toBe('Conflit de synchronisation (2 restants)');
    expect(screen.getByTestId('conflit-fiche').textContent).toBe('aaaaaaaaaaaa');
    expect(screen.getByTestId('conflit-source').textContent).toBe('Conflit Wi-Fi (HTTP 409)');
    expect(screen.getByTestId('conflit-module').textContent).toMatch(/^Encaissements des cotisations/);
    const entetes = [...screen.getByTestId('table-conflit').querySelectorAll('th')].map((th) => th.textContent);
    expect(entetes).toEqual(['Champ', 'Ma version locale (v3)', 'Version distante / Maître (v5)']);
    const differentes = [...screen.getByTestId('table-conflit').querySelectorAll('tr[data-differe]')].map((tr) => tr.textContent);
    expect(differentes).toEqual(['Montant versé50007000']);

    fireEvent.click(screen.getByTestId('conflit-garder-local'));
    // Settling in progress: nothing can be clicked twice.
    for (const id of ['conflit-garder-local', 'conflit-prendre-distant', 'conflit-reporter'])
      expect((screen.getByTestId(id) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTestId('conflit-prendre-distant'));
    expect(resoudre).toHaveBeenCalledTimes(1);
    expect(resoudre).toHaveBeenCalledWith(expect.objectContaining({ id: 'aaaaaaaaaaaa-1111' }), 'local');

    await act(async () => finir({ ok: true, message: 'Réglé.' }));
    expect(afficher).toHaveBeenCalledWith('Réglé.', 'succes');
    expect(titre()).toBe('Conflit de synchronisation (1 restant)');
    expect(screen.getByTestId('conflit-source').textContent).toBe('Conflit paquet local (.json)');
    expect((screen.getByTestId('conflit-garder-local') as HTMLButtonElement).disabled).toBe(false);
  });

  it('a failed settlement keeps the conflict and says why', async () => {
    const { ajouter } = monter();
    ajouter([conflit('c1')], async () => ({ ok: false, message: 'Serveur injoignable.' }));
    await act(async () => fireEvent.click(screen.getByTestId('conflit-prendre-distant')));
    expect(screen.getByTestId('conflit-erreur').textContent).toBe('Serveur injoignable.');
    expect(titre()).toBe('Conflit de synchronisation (1 restant)');
  });

  it('"Reporter" and the back action forget every pending conflict', () => {
    const { ajouter, retours } = monter();
    ajouter([conflit('c1'), conflit('c2')]);
    fireEvent.click(screen.getByTestId('conflit-reporter'));
    expect(screen.queryByTestId('modal-conflits-sync')).toBeNull();

    ajouter([conflit('c3')]);
    const retour = retours.at(-1)!;
    expect(retour.estOuvert()).toBe(true);
    act(() => retour.fermer());
    expect(screen.queryByTestId('modal-conflits-sync')).toBeNull();
    expect(retour.estOuvert()).toBe(false);
  });
});
