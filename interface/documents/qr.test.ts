import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { MOT_FORMAT, encoderQr, encoderQrSvg, produitGf, puissanceDeDeux } from './qr';

const lien = (n: number) => 'http://192.168.1.20:47820/rejoindre-equipe?c=' + 'x'.repeat(n - 46);
const octets = (t: string) => new TextEncoder().encode(t).length;

/** Decodes the data URL through the real toolchain: rsvg-convert rasterises, zbarimg reads. */
function decoderAvecZbar(dataUrl: string): string {
  const dossier = mkdtempSync(join(tmpdir(), 'kovali-qr-'));
  const svg = decodeURIComponent(dataUrl.slice(dataUrl.indexOf(',') + 1));
  writeFileSync(join(dossier, 'qr.svg'), svg);
  execFileSync('rsvg-convert', ['-w', '400', '-h', '400', '-o', join(dossier, 'qr.png'), join(dossier, 'qr.svg')]);
  const sortie = execFileSync('zbarimg', ['--quiet', '--raw', '-Sbinary', join(dossier, 'qr.png')], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  // In binary mode zbarimg writes the payload as is, with no line feed.
  return new TextDecoder().decode(sortie);
}

describe('encoderQrSvg', () => {
  const accentue = 'Équipe Tontine Marché Poto-Poto — invitée à rejoindre, déjà prête ?';
  const cas: [string, string, number][] = [
    ['texte vide', '', 1],
    ['17 octets', 'a'.repeat(17), 1],
    ['18 octets', 'b'.repeat(18), 2],
    ['60 octets (lien)', lien(60), 4],
    ['150 octets', lien(150), 7],
    ['250 octets, coupé à 192', lien(250), 8],
    ['lettres accentuées', accentue, 4],
  ];

  it.each(cas)('%s : version attendue et relu par zbarimg', (_nom, texte, version) => {
    const symbole = encoderQr(texte);
    expect(symbole.version.version).toBe(version);
    expect(symbole.modules.length).toBe(symbole.version.taille);
    const attendu = new TextDecoder().decode(new TextEncoder().encode(texte).slice(0, 192));
    if (texte === '') {
      expect(symbole.octets.length).toBe(0);
      return; // zbarimg reports nothing for an empty payload; its structure is checked below
    }
    expect(decoderAvecZbar(encoderQrSvg(texte))).toBe(attendu);
  });

  it('accented letters count as two bytes each when choosing the version', () => {
    expect(octets('é'.repeat(9))).toBe(18);
    expect(encoderQr('é'.repeat(8) + 'a').version.version).toBe(1);
    expect(encoderQr('é'.repeat(9)).version.version).toBe(2);
  });

  it('cuts a 250-byte text to its first 192 bytes, even inside a character', () => {
    const texte = 'a'.repeat(191) + 'é' + 'z'.repeat(58);
    const s = encoderQr(texte);
    expect(s.version.version).toBe(8);
    expect(s.octets.length).toBe(192);
    expect(s.octets[191]).toBe(0xc3);
  });

  it.each(cas)('%s : every Reed–Solomon block has zero syndromes', (_nom, texte) => {
    const s = encoderQr(texte);
    const n = s.version.ecParBloc;
    s.blocsDonnees.forEach((donnees, b) => {
      const mot = [...donnees, ...s.blocsCorrection[b]];
      expect(mot.length).toBe(s.version.donnees / s.version.blocs + n);
      for (let i = 0; i < n; i++) {
        const racine = puissanceDeDeux(i);
        const syndrome = mot.reduce((acc, c) => produitGf(acc, racine) ^ c, 0);
        expect(syndrome).toBe(0);
      }
    });
  });

  it('empty text: byte mode, count 0, terminator, then the pad bytes', () => {
    const s = encoderQr('');
    expect(s.blocsDonnees[0]).toEqual([0x40, 0x00, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec, 0x11, 0xec]);
  });

  it('a full version 1 reaches capacity with no room for the terminator', () => {
    const s = encoderQr('A'.repeat(17));
    // 4 + 8 + 136 = 148 bits, 4 terminator bits make 152 = 19 bytes: no pad byte.
    expect(s.blocsDonnees[0].length).toBe(19);
    expect(s.blocsDonnees[0].at(-1)).toBe(0x10);
  });

  it.each([1, 4, 7, 8])('version %i carries the fixed format word in both copies', (version) => {
    const texte = 'q'.repeat([0, 17, 78, 154, 192][[0, 1, 4, 7, 8].indexOf(version)]);
    const s = encoderQr(texte);
    expect(s.version.version).toBe(version);
    const m = s.modules;
    const n = m.length;
    const copie1: boolean[] = [];
    const copie2: boolean[] = [];
    for (let i = 0; i < 15; i++) {
      copie1.push(i <= 5 ? m[i][8] : i <= 7 ? m[i + 1][8] : m[n - 15 + i][8]);
      copie2.push(i <= 7 ? m[8][n - 1 - i] : i === 8 ? m[8][7] : m[8][14 - i]);
    }
    const attendu = Array.from({ length: 15 }, (_, i) => ((MOT_FORMAT >>> i) & 1) === 1);
    expect(copie1).toEqual(attendu);
    expect(copie2).toEqual(attendu);
    expect(m[n - 8][8]).toBe(true);
  });

  it('versions 7 and 8 draw the version word near the top-right and bottom-left finders', () => {
    for (const [texte, mot] of [['v'.repeat(150), 0x07c94], ['w'.repeat(190), 0x085bc]] as const) {
      const m = encoderQr(texte).modules;
      const n = m.length;
      for (let i = 0; i < 18; i++) {
        const bit = ((mot >>> i) & 1) === 1;
        expect(m[Math.floor(i / 3)][n - 11 + (i % 3)]).toBe(bit);
        expect(m[n - 11 + (i % 3)][Math.floor(i / 3)]).toBe(bit);
      }
    }
  });

  it('writes the SVG and the data address exactly', () => {
    const url = encoderQrSvg('', 200);
    expect(url.startsWith('data:image/svg+xml;charset=utf-8,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%20width%3D%22200%22%20height%3D%22200%22%20viewBox%3D%220%200%2029%2029%22%3E%3Crect%20width%3D%22100%25%22%20height%3D%22100%25%22%20fill%3D%22%23FFFFFF%22%2F%3E%3Cpath%20d%3D%22M4%2C4h1v1h-1zM5%2C4h1v1h-1z')).toBe(true);
    expect(url.endsWith('%22%20fill%3D%22%23111318%22%2F%3E%3C%2Fsvg%3E')).toBe(true);
    const svg = decodeURIComponent(url.slice(url.indexOf(',') + 1));
    expect(svg).toMatch(/^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" width="200" height="200" viewBox="0 0 29 29"><rect width="100%" height="100%" fill="#FFFFFF"\/><path d="(M\d+,\d+h1v1h-1z)+" fill="#111318"\/><\/svg>$/);
    expect(encoderQrSvg('x')).toContain('width%3D%22220%22');
    expect(encoderQrSvg(lien(60))).toBe(encoderQrSvg(lien(60)));
  });
});
