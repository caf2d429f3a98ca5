import { describe, expect, it } from 'vitest';
import { base64Octets, base64Utf8 } from './base64';

describe('base64', () => {
  it.each([0, 1, 2, 3, 4, 5, 100_001])('gives Node’s encoding for %i bytes, with or without the engine’s own encoder', (n) => {
    const octets = Uint8Array.from({ length: n }, (_, i) => (i * 7919) % 256);
    const attendu = Buffer.from(octets).toString('base64');
    expect(base64Octets(octets)).toBe(attendu);
    // Node has no Uint8Array.prototype.toBase64: give it one to cover the native path too.
    const avecNatif = Object.assign(octets, { toBase64: () => attendu });
    expect(base64Octets(avecNatif)).toBe(attendu);
  });

  it('encodes text as its UTF-8 bytes', () => {
    expect(base64Utf8('Sauvegarde é « » 😀')).toBe(Buffer.from('Sauvegarde é « » 😀', 'utf8').toString('base64'));
  });
});
