import { pbkdf2Sync } from 'node:crypto';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deriverHachage, deriverSecours, genererSelHex } from './derivation';
import { deriverAvecNoble } from './derivation-noble';
import { instancierDerivationWasm } from './derivation-wasm';

const hex = (s: string) => Buffer.from(s, 'utf8').toString('hex');

// Published PBKDF2-HMAC-SHA-256 vectors (RFC 7914 and the usual RFC 6070-style set for SHA-256),
// first 32 bytes of the longer outputs.
const VECTEURS = [
  { p: 'passwd', s: 'salt', c: 1, dk: '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc' },
  { p: 'Password', s: 'NaCl', c: 80_000, dk: '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56' },
  { p: 'password', s: 'salt', c: 1, dk: '120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b' },
  { p: 'password', s: 'salt', c: 2, dk: 'ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43' },
  { p: 'password', s: 'salt', c: 4096, dk: 'c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a' },
  {
    p: 'passwordPASSWORDpassword',
    s: 'saltSALTsaltSALTsaltSALTsaltSALTsalt',
    c: 4096,
    dk: '348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1',
  },
  { p: 'pass\0word', s: 'sa\0lt', c: 4096, dk: '89b69d0516f829893c696226650a86878c029ac13ee276509d5ae58b6466a724' },
];

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('deriverHachage', () => {
  it.each(VECTEURS)('every engine gives the published value for $p/$s/$c', async ({ p, s, c, dk }) => {
    const wasm = await instancierDerivationWasm();
    expect(wasm).not.toBeNull();
    expect(await deriverHachage(p, hex(s), c, 'webcrypto')).toBe(dk);
    // In Node there is no Worker: the fallback runs WebAssembly on this thread in slices.
    expect(await deriverHachage(p, hex(s), c, 'secours')).toBe(dk);
    expect(wasm!.deriver(p, hex(s), c)).toBe(dk);
    expect(deriverAvecNoble(p, hex(s), c)).toBe(dk);
  });

  it('WebAssembly agrees with OpenSSL at the block and key-length edges', async () => {
    const wasm = (await instancierDerivationWasm())!;
    const cas = [
      { p: '', s: '', c: 1 },
      { p: 'a'.repeat(64), s: '00'.repeat(60), c: 3 }, // key of one block, salt + index of one block
      { p: 'b'.repeat(65), s: '11'.repeat(61), c: 3 }, // key hashed first, salt + index over a block
      { p: 'é€😀 mot', s: 'ff'.repeat(16), c: 1_001 },
      // More iterations than the module runs per call, not a multiple of it.
      { p: '482913', s: '8f3a1c9e2b7d4f6a0c5e9b1d3f7a2c4e', c: 25_017 },
    ];
    for (const { p, s, c } of cas) {
      const attendu = pbkdf2Sync(Buffer.from(p, 'utf8'), Buffer.from(s, 'hex'), c, 32, 'sha256').toString('hex');
      expect(wasm.deriver(p, s, c)).toBe(attendu);
      expect(await wasm.deriverParTranches(p, s, c)).toBe(attendu);
    }
    expect(() => wasm.deriver('1', '00', 0)).toThrow();
  });

  it.each([
    ['an engine without WebAssembly', () => vi.stubGlobal('WebAssembly', undefined)],
    [
      'a policy that refuses the compilation',
      () => vi.spyOn(WebAssembly, 'instantiate').mockRejectedValue(new WebAssembly.CompileError('refusé')),
    ],
  ])('keeps the plain JavaScript fallback on %s', async (_cas, empecher) => {
    empecher();
    const avertir = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await instancierDerivationWasm()).toBeNull();
    expect(avertir).toHaveBeenCalledWith(expect.stringMatching(/^Dérivation WebAssembly indisponible, repli sur JavaScript : /));
    const { p, s, c, dk } = VECTEURS[0]!;
    expect(await deriverHachage(p, hex(s), c, 'secours')).toBe(dk);
  });

  it('runs two fallback derivations at once without mixing them', async () => {
    const sel = hex('salt');
    const [a, b] = await Promise.all([deriverSecours('password', sel, 4096), deriverSecours('passwd', sel, 4096)]);
    expect(a).toBe(VECTEURS[4]!.dk);
    expect(b).toBe(pbkdf2Sync('passwd', 'salt', 4096, 32, 'sha256').toString('hex'));
    const wasm = (await instancierDerivationWasm())!;
    const enCours = wasm.deriverParTranches('password', sel, 50_000);
    expect(() => wasm.deriver('passwd', sel, 1)).toThrow('Dérivation déjà en cours.');
    expect(await enCours).toBe(pbkdf2Sync('password', 'salt', 50_000, 32, 'sha256').toString('hex'));
  });

  it('derives the text exactly as typed, with blanks and accents, identically on both paths', async () => {
    const sel = genererSelHex();
    for (const texte of [' 000000', 'mot de passe é', '000000']) {
      expect(await deriverHachage(texte, sel, 50, 'webcrypto')).toBe(deriverAvecNoble(texte, sel, 50));
    }
    expect(await deriverHachage(' 000000', sel, 50)).not.toBe(await deriverHachage('000000', sel, 50));
  });

  it('gives the same digits for the same salt and different ones for another salt', async () => {
    const [a, b] = [genererSelHex(), genererSelHex()];
    const h1 = await deriverHachage('123456', a, 10);
    expect(h1).toMatch(/^[0-9a-f]{64}$/);
    expect(await deriverHachage('123456', a, 10)).toBe(h1);
    expect(await deriverHachage('123456', b, 10)).not.toBe(h1);
  });

  it('refuses a salt that is not hexadecimal text', async () => {
    await expect(deriverHachage('123456', 'zz', 1, 'webcrypto')).rejects.toThrow();
    await expect(deriverHachage('123456', 'abc', 1, 'secours')).rejects.toThrow();
  });
});

describe('genererSelHex', () => {
  it('draws n random bytes as 2n lower-case hex digits', () => {
    expect(genererSelHex()).toMatch(/^[0-9a-f]{32}$/);
    expect(genererSelHex(4)).toMatch(/^[0-9a-f]{8}$/);
    expect(genererSelHex()).not.toBe(genererSelHex());
  });
});
