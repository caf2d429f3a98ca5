// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ApercuRestauration, ContenuSauvegarde } from '../../store/sauvegarde';
import { ContexteShell, type ApiShell } from '../shell/contexte';
import { DialogueSauvegarde, erreurPhrases } from './DialogueSauvegarde';

const stockage = vi.hoisted(() => ({ ouvrir: vi.fn(), appliquer: vi.fn(), exporter: vi.fn() }));
vi.mock('../../store/sauvegarde', async (original) => ({
  ...(await original<typeof import('../../store/sauvegarde')>()),
  ouvrirSauvegarde: stockage.ouvrir,
  appliquerRestauration: stockage.appliquer,
  exporterSauvegarde: stockage.exporter,
}));

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

const CONTENU: ContenuSauvegarde = { application: 'kovali', exporte_le: '2026-12-14T07:15:00.000Z', structure: null };
const APERCU: ApercuRestauration = {
  exporteLe: '2026-12-14T07:15:00.000Z',
  derniereModificationAppareil: null,
  lignes: [],
  fichesRetirees: 0,
  fichierPlusAncien: false,
  confirmationRenforcee: false,
};

function monter(sens: 'export' | 'restauration') {
  const shell = {
    enregistrerEtapeRetour: () => () => undefined,
    structure: {},
    compte: { identifiant: 'tresoriere' },
    definirStructure: vi.fn(),
    signalerDonneesModifiees: vi.fn(),
  } as unknown as ApiShell;
  const fermer = vi.fn();
  const signaler = vi.fn();
  render(
    <ContexteShell.Provider value={shell}>
      <DialogueSauvegarde sens={sens} texteFichier="{}" fermer={fermer} signaler={signaler} />
    </ContexteShell.Provider>,
  );
  return { fermer, signaler };
}

const saisir = (testid: string, valeur: string) => fireEvent.change(screen.getByTestId(testid), { target: { value: valeur } });

describe('the restore after its preview', () => {
  it('a failed restore stays on the preview with its reason, and trying again uses the file already decrypted', async () => {
    stockage.ouvrir.mockResolvedValue({ ok: true, valeur: { contenu: CONTENU, apercu: APERCU } });
    stockage.appliquer
      .mockResolvedValueOnce({ ok: false, message: "L'espace de stockage est plein." })
      .mockResolvedValueOnce({ ok: true, valeur: { bilan: { structure: null }, message: 'Sauvegarde restaurée : 5 module(s), 15 fiche(s).' } });
    const { fermer, signaler } = monter('restauration');
    saisir('input-phrase-sauvegarde', 'Tontine des Halles');
    fireEvent.click(screen.getByTestId('confirmer-sauvegarde'));
    fireEvent.click(await screen.findByTestId('confirmer-restauration'));

    await waitFor(() => expect(screen.getByTestId('erreur-sauvegarde').textContent).toBe("L'espace de stockage est plein."));
    expect(screen.getByTestId('apercu-restauration')).toBeTruthy();
    expect(fermer).not.toHaveBeenCalled();

    fireEvent.click(screen.getByTestId('confirmer-restauration'));
    await waitFor(() => expect(signaler).toHaveBeenCalledWith('Sauvegarde restaurée : 5 module(s), 15 fiche(s).'));
    expect(stockage.ouvrir).toHaveBeenCalledTimes(1);
    expect(stockage.appliquer.mock.calls.map(([contenu]: unknown[]) => contenu)).toEqual([CONTENU, CONTENU]);
  });
});

describe('the passphrase of an export', () => {
  it.each([
    ['too short', 'abcde', 'abcde', 'La phrase secrète doit contenir au moins 6 caractères.'],
    ['the second differs', 'Tontine 2026', 'Tontine 2025', 'Les deux phrases ne sont pas identiques : tapez la même dans les deux champs.'],
    ['the second is empty', 'Tontine 2026', '', 'Les deux phrases ne sont pas identiques : tapez la même dans les deux champs.'],
    ['both the same', 'Tontine 2026', 'Tontine 2026', ''],
  ])('%s', (_cas, phrase, confirmation, attendu) => {
    expect(erreurPhrases('export', phrase, confirmation)).toBe(attendu);
  });

  it('a restore asks for it once', () => {
    expect(erreurPhrases('restauration', 'Tontine 2026', '')).toBe('');
  });

  it('two different phrases write nothing; "Afficher" shows both', () => {
    monter('export');
    saisir('input-phrase-sauvegarde', 'Tontine 2026');
    saisir('input-phrase-sauvegarde-confirmation', 'Tontine 2025');
    fireEvent.click(screen.getByTestId('confirmer-sauvegarde'));
    expect(screen.getByTestId('erreur-sauvegarde').textContent).toMatch(/^Les deux phrases ne sont pas identiques/);
    expect(stockage.exporter).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId('afficher-phrase-sauvegarde'));
    expect(['input-phrase-sauvegarde', 'input-phrase-sauvegarde-confirmation'].map((id) => screen.getByTestId(id).getAttribute('type'))).toEqual(['text', 'text']);
  });
});
