import { createHash, createHmac } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { graineTirage, lireBeneficiaires, melanger, ordreDepuisGraine, texteEntree, type EntreeTirage } from './regle';

// A second reading of the rule, written from its printed wording with Node's crypto only.
function tirageNode(titre: string, date: string, numeros: string, noms: string[]): { graine: string; ordre: string[] } {
  const lignes = ['KOVALI-TIRAGE-1', titre.trim(), date, numeros.trim().split(/\s+/).filter(Boolean).join(' '), ...noms.map((n) => n.trim())];
  const graineBuf = createHash('sha256').update(Buffer.from(lignes.join('\n').normalize('NFC'), 'utf8')).digest();
  const ordre = [...noms.map((n) => n.trim())];
  let c = 0;
  for (let i = ordre.length - 1; i >= 1; i--) {
    let x: bigint;
    const n = BigInt(i + 1);
    do {
      const m = Buffer.alloc(4);
      m.writeUInt32BE(c);
      x = createHmac('sha256', graineBuf).update(m).digest().readBigUInt64BE(0);
      c++;
    } while (x >= 2n ** 64n - ((2n ** 64n) % n));
    const j = Number(x % n);
    const t = ordre[i]!;
    ordre[i] = ordre[j]!;
    ordre[j] = t;
  }
  return { graine: graineBuf.toString('hex'), ordre };
}

const noms = (n: number): string[] => Array.from({ length: n }, (_v, i) => `Membre ${String(i + 1).padStart(2, '0')}`);

describe('the draw matches an independent reading of the rule', () => {
  const cas: [string, EntreeTirage][] = [
    ['one beneficiary', { titreGroupe: 'Tontine Femmes Marché Total', dateTirage: '05/01/2027', numerosAnnonces: '7', beneficiaires: ['Awa'] }],
    ['two', { titreGroupe: 'G', dateTirage: '05/01/2027', numerosAnnonces: '3 9', beneficiaires: ['Awa', 'Bintou'] }],
    ['three', { titreGroupe: 'G', dateTirage: '05/01/2027', numerosAnnonces: ' 12   4\t8 ', beneficiaires: ['Awa', 'Bintou', 'Céline'] }],
    ['twelve, one member twice', { titreGroupe: 'Épargne Collègues Bureau', dateTirage: '29/02/2028', numerosAnnonces: '1 22 333', beneficiaires: [...noms(11), 'Membre 03'] }],
    ['forty', { titreGroupe: 'Tontine Solidarité Quartier', dateTirage: '31/12/2026', numerosAnnonces: '40 41 42 43', beneficiaires: noms(40) }],
    [
      'Unicode names, decomposed accents made NFC',
      {
        titreGroupe: 'Tontine Commerçants Poto-Poto',
        dateTirage: '01/03/2027',
        numerosAnnonces: '5',
        beneficiaires: ['Maman Hortense Bazolo', 'Mme Edwige Loe\u0301mba', 'Ngoṁa Ñkéndé', '李 娜', 'Zoé 👩🏾‍🌾'],
      },
    ],
  ];

  it.each(cas)('%s', async (_nom, entree) => {
    const attendu = tirageNode(entree.titreGroupe, entree.dateTirage, entree.numerosAnnonces, [...entree.beneficiaires]);
    const graine = await graineTirage(texteEntree(entree));
    expect(graine).toBe(attendu.graine);
    expect(graine).toMatch(/^[0-9a-f]{64}$/);
    const { ordre } = ordreDepuisGraine(graine, entree.beneficiaires.map((b) => b.trim()));
    expect(ordre).toEqual(attendu.ordre);
    expect([...ordre].sort()).toEqual(entree.beneficiaires.map((b) => b.trim()).sort());
  });

  it('writes the input text exactly: no final newline, numbers squeezed, names trimmed', () => {
    expect(texteEntree({ titreGroupe: ' G ', dateTirage: '05/01/2027', numerosAnnonces: ' 3   9 ', beneficiaires: [' Awa ', 'Bintou'] })).toBe(
      'KOVALI-TIRAGE-1\nG\n05/01/2027\n3 9\nAwa\nBintou',
    );
  });

  it('a single name changes the seed and, over twelve names, the order', async () => {
    const base = { titreGroupe: 'G', dateTirage: '05/01/2027', numerosAnnonces: '7', beneficiaires: noms(12) };
    const a = await graineTirage(texteEntree(base));
    const b = await graineTirage(texteEntree({ ...base, numerosAnnonces: '8' }));
    expect(a).not.toBe(b);
    expect(ordreDepuisGraine(a, base.beneficiaires).ordre).not.toEqual(ordreDepuisGraine(b, base.beneficiaires).ordre);
  });

  it('reads the beneficiaries one per line, keeping a member listed twice', () => {
    expect(lireBeneficiaires(' Awa \r\n\nBintou\n  \nAwa\n')).toEqual(['Awa', 'Bintou', 'Awa']);
  });
});

describe('rejection keeps every position equally likely', () => {
  it('draws again when a block falls in the top slice of 2^64, then uses the next block', () => {
    // For 3 positions the top slice is 2^64 mod 3 = 1 value: 2^64 − 1 must be rejected.
    const rejete = 2n ** 64n - 1n;
    const blocs = [rejete, 5n, 1n];
    const tire = melanger(['a', 'b', 'c'], (c) => blocs[c]!);
    expect(tire.blocsTires).toBe(3);
    // i = 2: 5 mod 3 = 2 (stays); i = 1: 1 mod 2 = 1 (stays).
    expect(tire.ordre).toEqual(['a', 'b', 'c']);
    const sansRejet = melanger(['a', 'b', 'c'], (c) => [2n ** 64n - 2n, 1n][c]!);
    // 2^64 − 2 is the last accepted value: 2^64 − 2 mod 3 = 2.
    expect(sansRejet.blocsTires).toBe(2);
  });

  it('draws exactly n − 1 blocks with HMAC for real inputs', () => {
    const graine = createHash('sha256').update('x').digest('hex');
    expect(ordreDepuisGraine(graine, noms(40)).blocsTires).toBe(39);
    expect(ordreDepuisGraine(graine, ['seule'])).toEqual({ ordre: ['seule'], blocsTires: 0 });
  });
});

describe('the help screen worked example', () => {
  it('ends on the order the rule gives, each step a counter, a block and j = block mod (i + 1)', async () => {
    const { exempleTirage, ENTREE_EXEMPLE } = await import('./exemple');
    const ex = exempleTirage();
    const attendu = tirageNode(ENTREE_EXEMPLE.titreGroupe, ENTREE_EXEMPLE.dateTirage, ENTREE_EXEMPLE.numerosAnnonces, [...ENTREE_EXEMPLE.beneficiaires]);
    expect(ex.graine).toBe(attendu.graine);
    expect(ex.etapes.at(-1)!.apres).toEqual(attendu.ordre);
    expect(ex.etapes.map((e) => [e.i, e.compteur, e.j === Number(e.bloc % BigInt(e.i + 1))])).toEqual([
      [2, 0, true],
      [1, 1, true],
    ]);
  });
});
