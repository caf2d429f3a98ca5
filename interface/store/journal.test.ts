import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TABLE_JOURNAL } from './base';
import { positionsAlterees, type ControleurContenu, type LotAControler } from './controle-journal';
import { empreinteSha256 } from './empreinte';
import {
  ACTIONS_JOURNAL,
  HASH_INITIAL,
  journaliser,
  lireDernieresEntreesJournal,
  lireJournal,
  texteChaine,
  verifierChaineJournal,
  verifierEntrees,
  verifierJournalEtTete,
  type EntreeJournal,
} from './journal';
import { baseVierge, ecrireBrut, supprimerBrut, valeurDe } from './outils-test';

beforeEach(baseVierge);
afterEach(() => {
  vi.useRealTimers();
});

const { CREATION, MAJ_PARAMETRES, AJOUT_COLLABORATEUR } = ACTIONS_JOURNAL;

async function journalDeTrois(): Promise<EntreeJournal[]> {
  valeurDe(await journaliser('proprietaire', CREATION, 'cotisations_tontine:a', 'version=1'));
  valeurDe(await journaliser('awa', MAJ_PARAMETRES, 'structure', 'Tontine des Halles'));
  valeurDe(await journaliser('proprietaire', AJOUT_COLLABORATEUR, 'awa', 'caissiere'));
  return valeurDe(await lireJournal());
}

describe('empreinteSha256', () => {
  it.each([
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
  ])('%j', (texte, attendu) => expect(empreinteSha256(texte)).toBe(attendu));

  it('hashes the UTF-8 bytes of accented text', () => {
    // "é" is two bytes in UTF-8; hashing UTF-16 units or Latin-1 would give another digest.
    expect(empreinteSha256('é')).toBe('4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c');
  });
});

describe('journaliser and the chain of a fresh store', () => {
  it('an empty journal verifies intact with total 0', async () => {
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: 0 });
  });

  it('chains the first entry to 64 zeros and hashes the six fields joined by "|"', async () => {
    const e = valeurDe(await journaliser('proprietaire', CREATION, 'membres_tontine:x', 'version=1'));
    expect(e.hash_precedent).toBe(HASH_INITIAL);
    expect(e.hash_precedent).toMatch(/^0{64}$/);
    expect(e.hash_courant).toBe(
      empreinteSha256(`${'0'.repeat(64)}|${e.horodatage}|proprietaire|CREATION|membres_tontine:x|version=1`),
    );
    expect(e.horodatage).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    expect(e.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it('each entry chains to the previous one and the whole journal verifies', async () => {
    const entrees = await journalDeTrois();
    expect(entrees.map((e) => e.action)).toEqual([CREATION, MAJ_PARAMETRES, AJOUT_COLLABORATEUR]);
    expect(entrees[1]!.hash_precedent).toBe(entrees[0]!.hash_courant);
    expect(entrees[2]!.hash_precedent).toBe(entrees[1]!.hash_courant);
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: 3 });
  });

  it('a "|" inside a field is hashed unchanged and still verifies', async () => {
    const e = valeurDe(await journaliser('a|b', CREATION, 'cotisations_tontine:x|y', 'version=1|2'));
    expect(e.hash_courant).toBe(empreinteSha256(`${HASH_INITIAL}|${e.horodatage}|a|b|CREATION|cotisations_tontine:x|y|version=1|2`));
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: 1 });
  });

  it('twenty appends started at once each chain to a different predecessor', async () => {
    const resultats = await Promise.all(
      Array.from({ length: 20 }, (_, i) => journaliser('proprietaire', MAJ_PARAMETRES, 'structure', `n${i}`)),
    );
    expect(resultats.every((r) => r.ok)).toBe(true);
    const entrees = valeurDe(await lireJournal());
    expect(new Set(entrees.map((e) => e.hash_precedent)).size).toBe(20);
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: 20 });
  });

  it('appends within one millisecond, or after the clock was set back, stay in append order', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-11-28T09:15:02.123Z'));
    const a = valeurDe(await journaliser('proprietaire', MAJ_PARAMETRES, 'structure', 'a'));
    const b = valeurDe(await journaliser('proprietaire', MAJ_PARAMETRES, 'structure', 'b'));
    vi.setSystemTime(new Date('2026-11-27T08:00:00.000Z'));
    const c = valeurDe(await journaliser('proprietaire', MAJ_PARAMETRES, 'structure', 'c'));
    expect([a.horodatage, b.horodatage, c.horodatage]).toEqual([
      '2026-11-28T09:15:02.123Z',
      '2026-11-28T09:15:02.124Z',
      '2026-11-28T09:15:02.125Z',
    ]);
    expect(valeurDe(await lireJournal()).map((e) => e.details)).toEqual(['a', 'b', 'c']);
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: 3 });
  });

  it('an action name outside the action table is refused', async () => {
    expect(await journaliser('proprietaire', 'CONNEXION' as never, 'x', 'y')).toEqual({
      ok: false,
      message: "L'action « CONNEXION » n'existe pas dans le journal d'audit.",
    });
    expect(valeurDe(await lireJournal())).toEqual([]);
  });

  it('a failed insert is reported, not thrown', async () => {
    const r = await journaliser('proprietaire', MAJ_PARAMETRES, 'structure', { toString: () => { throw new Error('illisible'); } } as unknown as string);
    expect(r).toEqual({ ok: false, message: "Écriture dans le journal d'audit impossible : illisible." });
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: 0 });
  });
});

describe('verification finds tampering', () => {
  const champs = ['hash_precedent', 'horodatage', 'utilisateur', 'action', 'cible', 'details', 'hash_courant'] as const;
  const cas = champs.flatMap((champ) => [0, 1, 2].map((index) => ({ champ, index })));

  it.each(cas)('$champ changed in entry $index is reported at $index', async ({ champ, index }) => {
    const entrees = await journalDeTrois();
    const cible = entrees[index]!;
    // A character appended at the end keeps even a timestamp between its neighbours, so the entry stays in place.
    const altere = `${cible[champ]}x`;
    await ecrireBrut(TABLE_JOURNAL, { ...cible, [champ]: altere });
    const apres = valeurDe(await lireJournal());
    expect(apres[index]!.id).toBe(cible.id);
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: false, total: 3, anomalieIndex: index });
  });

  it('removing a middle entry is reported at the index its successor now holds', async () => {
    const entrees = await journalDeTrois();
    await supprimerBrut(TABLE_JOURNAL, entrees[1]!.id);
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: false, total: 2, anomalieIndex: 1 });
  });

  it('removing the last entry leaves the chain intact', async () => {
    const entrees = await journalDeTrois();
    await supprimerBrut(TABLE_JOURNAL, entrees[2]!.id);
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: true, total: 2 });
  });

  it('an entry stamped before the one it chains to (clock set back) is reported where the orders differ', () => {
    const entree = (precedent: string, horodatage: string, id: string): EntreeJournal => {
      const contenu = { hash_precedent: precedent, horodatage, utilisateur: 'proprietaire', action: 'MAJ_PARAMETRES', cible: 'structure', details: id };
      return { id, ...contenu, hash_courant: empreinteSha256(texteChaine(contenu)) };
    };
    const e0 = entree(HASH_INITIAL, '2026-11-28T10:00:00.000Z', 'a');
    const e1 = entree(e0.hash_courant, '2026-11-28T11:00:00.000Z', 'b');
    const e2 = entree(e1.hash_courant, '2026-11-28T10:30:00.000Z', 'c');
    // Journal order puts e2 before e1: position 1 is where append order and journal order part.
    expect(verifierEntrees([e0, e2, e1])).toEqual({ intact: false, total: 3, anomalieIndex: 1 });
    expect(verifierEntrees([e0, e1, e2])).toEqual({ intact: true, total: 3 });
  });

  it('reading page by page finds the same anomaly, whichever page holds it', async () => {
    const entrees = await journalDeTrois();
    const parPages = () => Promise.all([1, 2, 3, 4].map(async (taille) => valeurDe(await verifierChaineJournal(taille))));
    for (const r of await parPages()) expect(r).toEqual({ intact: true, total: 3 });
    await ecrireBrut(TABLE_JOURNAL, { ...entrees[1]!, details: 'falsifié' });
    for (const r of await parPages()) expect(r).toEqual({ intact: false, total: 3, anomalieIndex: 1 });
    await ecrireBrut(TABLE_JOURNAL, entrees[1]!);
    await supprimerBrut(TABLE_JOURNAL, entrees[0]!.id);
    for (const r of await parPages()) expect(r).toEqual({ intact: false, total: 2, anomalieIndex: 0 });
  });

  it('a checker that answers late and out of order gives the plain verdict, and is ended', async () => {
    // Batches answered last-asked-first, each after a pause: the worker's timing at its worst.
    const tardif = (): ControleurContenu & { fini: boolean } => {
      const attente: { lot: LotAControler; resoudre: (p: number[]) => void }[] = [];
      const c = {
        fini: false,
        controler: (lot: LotAControler) =>
          new Promise<number[]>((resoudre) => {
            attente.push({ lot, resoudre });
            setTimeout(() => { for (const a of attente.splice(0).reverse()) a.resoudre(positionsAlterees(a.lot)); }, 5);
          }),
        fin: () => { c.fini = true; },
      };
      return c;
    };
    const entrees = await journalDeTrois();
    const alterations: [string, () => Promise<void>][] = [
      ['intact', async () => {}],
      ['details changed', () => ecrireBrut(TABLE_JOURNAL, { ...entrees[2]!, details: 'falsifié' })],
      ['hash not text', () => ecrireBrut(TABLE_JOURNAL, { ...entrees[0]!, hash_courant: 42 })],
      ['entry removed', () => supprimerBrut(TABLE_JOURNAL, entrees[1]!.id)],
    ];
    for (const [, alterer] of alterations) {
      await alterer();
      const attendu = verifierEntrees(valeurDe(await lireJournal()));
      for (const taille of [1, 2, 4]) {
        const c = tardif();
        const { tete, ...verdict } = valeurDe(await verifierJournalEtTete(taille, c));
        expect(verdict).toEqual(attendu);
        expect(tete).not.toBeUndefined();
        expect(c.fini).toBe(true);
      }
    }
  });

  it('verification through the store reports the same for stored entries', async () => {
    const entrees = await journalDeTrois();
    await ecrireBrut(TABLE_JOURNAL, { ...entrees[2]!, horodatage: '2000-01-01T00:00:00.000Z' });
    expect(valeurDe(await verifierChaineJournal())).toEqual({ intact: false, total: 3, anomalieIndex: 0 });
  });
});

describe('lireDernieresEntreesJournal', () => {
  it('gives the newest entries first, at most the number asked for', async () => {
    const entrees = await journalDeTrois();
    const ids = async (n: number) => valeurDe(await lireDernieresEntreesJournal(n)).map((e) => e.id);
    expect(await ids(2)).toEqual([entrees[2]!.id, entrees[1]!.id]);
    expect(await ids(80)).toEqual([entrees[2]!.id, entrees[1]!.id, entrees[0]!.id]);
  });
});
