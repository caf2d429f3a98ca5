import { beforeEach, describe, expect, it } from 'vitest';
import { ACTIONS_JOURNAL, empreinteSha256, journaliser, lireJournal, texteChaine, TABLE_JOURNAL, type EntreeJournal } from '../store';
import { baseVierge, ecrireBrut, valeurDe } from '../store/outils-test';
import { confirmerEmpreinte, empreinteDe, lireEmpreinte, texteEmpreinte } from './empreinte-journal';
import { lireEmpreinteJournal } from './lecture-empreinte';

beforeEach(baseVierge);

async function journalDe(n: number): Promise<EntreeJournal[]> {
  for (let i = 0; i < n; i++) valeurDe(await journaliser('proprietaire', ACTIONS_JOURNAL.CREATION, `cotisations_tontine:${i}`, 'version=1'));
  return valeurDe(await lireJournal());
}

/** Rewrites entry `index` and recomputes every hash after it: a careful forger's journal. */
function reecrire(entrees: readonly EntreeJournal[], index: number): EntreeJournal[] {
  const copie = entrees.map((e) => ({ ...e }));
  copie[index]!.details = 'version=99';
  for (let i = index; i < copie.length; i++) {
    if (i > 0) copie[i]!.hash_precedent = copie[i - 1]!.hash_courant;
    copie[i]!.hash_courant = empreinteSha256(texteChaine(copie[i]!));
  }
  return copie;
}

describe('journal fingerprint', () => {
  it('is the number of entries and the first 16 hex digits of the last hash, read back from its text', async () => {
    const entrees = await journalDe(3);
    const empreinte = valeurDe(await lireEmpreinteJournal());
    expect(empreinte).toEqual({ nombre: 3, hash: entrees[2]!.hash_courant.slice(0, 16) });
    expect(empreinteDe(entrees)).toEqual(empreinte);
    expect(lireEmpreinte(` ${texteEmpreinte(empreinte).toUpperCase()} `)).toEqual(empreinte);
  });

  it.each(['', '3', '3-0f3a', 'abc-0123456789abcdef', '3-0123456789abcdeg'])('refuses the unreadable %j', (texte) => {
    expect(lireEmpreinte(texte)).toBeNull();
  });

  it('is confirmed at its own position after the journal grew, and refused where it never was', async () => {
    const avant = empreinteDe(await journalDe(3));
    const entrees = await journalDe(2);
    expect(entrees).toHaveLength(5);
    expect(confirmerEmpreinte(entrees, avant).ok).toBe(true);
    expect(confirmerEmpreinte(entrees, { nombre: 4, hash: avant.hash }).ok).toBe(false);
    expect(confirmerEmpreinte(entrees, { nombre: 9, hash: avant.hash })).toEqual({
      ok: false,
      message: expect.stringContaining('ne compte que 5 entrée(s)'),
    });
  });

  it('is refused once an earlier entry is rewritten, with or without the hashes recomputed', async () => {
    const entrees = await journalDe(4);
    const recu = empreinteDe(entrees.slice(0, 3));
    expect(confirmerEmpreinte(reecrire(entrees, 1), recu)).toEqual({ ok: false, message: expect.stringContaining("l'entrée n° 3") });
    // Edited in the store without touching its hash: the chain itself gives it away.
    await ecrireBrut(TABLE_JOURNAL, { ...entrees[0]!, details: 'version=7' });
    expect(confirmerEmpreinte(valeurDe(await lireJournal()), recu)).toEqual({ ok: false, message: expect.stringContaining('altéré à l\'entrée n° 1') });
  });
});
