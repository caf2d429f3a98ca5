import { describe, expect, it } from 'vitest';
import { deriverHachage, genererSelHex } from './derivation';
import { deriverAvecNoble } from './derivation-noble';

const hex = (s: string) => Buffer.from(s, 'utf8').toString('hex');

// Published PBKDF2-HMAC-SHA-256 vectors (first 32 bytes of the 64-byte outputs).
const VECTEURS = [
  { p: 'passwd', s: 'salt', c: 1, dk: '55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc' },
  { p: 'Password', s: 'NaCl', c: 80_000, dk: '4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56' },
];

describe('deriverHachage', () => {
  it.each(VECTEURS)('WebCrypto and the fallback both give the published value for $p/$s/$c', async ({ p, s, c, dk }) => {
    expect(await deriverHachage(p, hex(s), c, 'webcrypto')).toBe(dk);
    // In Node there is no Worker: the fallback runs @noble on this thread in slices.
    expect(await deriverHachage(p, hex(s), c, 'secours')).toBe(dk);
    expect(deriverAvecNoble(p, hex(s), c)).toBe(dk);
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
