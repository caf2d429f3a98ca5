import { beforeEach, describe, expect, it } from 'vitest';
import { lireJournal, type Fiche } from '../store';
import { baseVierge, ecrireBrut, toutLire, valeurDe } from '../store/outils-test';
import { lignesComparaison, resoudreConflit, titreConflits, type ConflitSync } from './conflits';

const T = 'cotisations_tontine';
const enveloppe = (v: number, modifie: string) => ({
  id: 'fiche-1234567890abc',
  op_uuid: `op-${v}`,
  version_enregistrement: v,
  cree_le: '2026-01-01T00:00:00.000Z',
  modifie_le: modifie,
  est_exemple: false,
  est_formation: false,
});

describe('lignesComparaison', () => {
  it.each([
    {
      cas: 'versions differing only in bookkeeping properties highlight nothing',
      local: { ...enveloppe(3, '2026-02-01T10:00:00.000Z'), nom_membre: 'Awa', montant_verse: 5000 },
      distant: { ...enveloppe(5, '2026-02-02T11:00:00.000Z'), nom_membre: 'Awa', montant_verse: 5000, est_exemple: true },
      attendu: [
        ['nom_membre', 'Membre cotisant', 'Awa', 'Awa', false],
        ['montant_verse', 'Montant versé', '5000', '5000', false],
      ],
    },
    {
      // The stored copy carries the store's index keys, an incoming one does not.
      cas: 'index keys of the stored copy are not fields of the record',
      local: { ...enveloppe(3, '2026-02-01T10:00:00.000Z'), nom_membre: 'Awa', cle_liste: [0, 'Awa', '2026-02-01T10:00:00.000Z'], cle_formation: 0 },
      distant: { ...enveloppe(4, '2026-02-02T11:00:00.000Z'), nom_membre: 'Awa' },
      attendu: [['nom_membre', 'Membre cotisant', 'Awa', 'Awa', false]],
    },
    {
      cas: 'local properties first in their order, then the distant-only ones; absent shown as a dash',
      local: { montant_verse: 5000, nom_membre: 'Awa', observations: '' },
      distant: { nom_membre: 'Awa K.', montant_verse: 5000, champ_inconnu: 'x', observations: null },
      attendu: [
        ['montant_verse', 'Montant versé', '5000', '5000', false],
        ['nom_membre', 'Membre cotisant', 'Awa', 'Awa K.', true],
        ['observations', 'Référence Mobile Money, pénalité éventuelle & visa trésorière', '—', '—', false],
        ['champ_inconnu', 'champ_inconnu', '—', 'x', true],
      ],
    },
    {
      cas: 'a number and its text are the same value shown; objects compare as JSON',
      local: { quantite: 2, pieces: { a: 1 } },
      distant: { quantite: '2', pieces: { a: 2 } },
      attendu: [
        ['quantite', 'Nb parts', '2', '2', false],
        ['pieces', 'pieces', '{"a":1}', '{"a":2}', true],
      ],
    },
  ])('$cas', ({ local, distant, attendu }) => {
    const lignes = lignesComparaison({ table: T, local, distant });
    expect(lignes.map((l) => [l.cle, l.libelle, l.local, l.distant, l.differe])).toEqual(attendu);
  });

  it('an unknown table labels rows by property name', () => {
    expect(lignesComparaison({ table: 'inconnue', local: { nom_membre: 'A' }, distant: {} })[0]?.libelle).toBe('nom_membre');
  });
});

describe('titreConflits', () => {
  it.each([
    [1, 'Conflit de synchronisation (1 restant)'],
    [2, 'Conflit de synchronisation (2 restants)'],
  ])('%i pending', (n, titre) => expect(titreConflits(n)).toBe(titre));
});

describe('resoudreConflit on the owner device', () => {
  beforeEach(baseVierge);

  const conflit = (): ConflitSync => ({
    id: 'fiche-1234567890abc',
    table: T,
    local: { ...enveloppe(3, '2026-02-01T10:00:00.000Z'), nom_membre: 'Local' },
    distant: { ...enveloppe(5, '2026-02-02T11:00:00.000Z'), nom_membre: 'Distant' },
    source: 'paquet',
  });

  it.each([
    ['local', 'Local', 'CONFLIT_RESOLU_LOCAL', 'Conflit résolu sur fiche-1234 (version locale conservée).'],
    ['distant', 'Distant', 'CONFLIT_RESOLU_DISTANT', 'Conflit résolu sur fiche-1234 (version distante appliquée).'],
  ] as const)('choice %s writes version 6 outside the write path', async (choix, nom, action, message) => {
    await ecrireBrut(T, { ...conflit().local });
    const avant = Date.now();
    expect(await resoudreConflit(conflit(), choix, 'tresoriere')).toEqual({ ok: true, message });
    const [stockee] = await toutLire<Fiche>(T);
    expect(stockee).toMatchObject({ id: 'fiche-1234567890abc', nom_membre: nom, version_enregistrement: 6 });
    expect(stockee?.op_uuid).not.toMatch(/^op-/);
    expect(Date.parse(String(stockee?.modifie_le))).toBeGreaterThanOrEqual(avant);
    // Only the settlement is journalled: no CREATION or MODIFICATION.
    expect(valeurDe(await lireJournal()).map((e) => [e.utilisateur, e.action, e.cible, e.details])).toEqual([
      ['tresoriere', action, `${T}:fiche-1234567890abc`, 'version=6'],
    ]);
  });

  it('versions absent on both sides count as 1', async () => {
    await resoudreConflit({ ...conflit(), local: { nom_membre: 'A' }, distant: { nom_membre: 'B' } }, 'local');
    expect((await toutLire<Fiche>(T))[0]?.version_enregistrement).toBe(2);
  });

  it('a table unknown here is refused and nothing is written', async () => {
    const r = await resoudreConflit({ ...conflit(), table: 'inconnue' }, 'local');
    expect(r).toEqual({ ok: false, message: "Conflit non résolu : la table « inconnue » n'existe pas sur cet appareil." });
    expect(valeurDe(await lireJournal())).toEqual([]);
  });
});
