import { describe, expect, it } from 'vitest';
import { estImageAcceptee } from './images';

const dataUrl = (type: string, octets: number[]) => `data:${type};base64,${btoa(String.fromCharCode(...octets, 0, 0, 0, 0))}`;
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG = [0xff, 0xd8, 0xff, 0xe0];
const WEBP = [0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x45, 0x42, 0x50];

describe('document pictures', () => {
  it.each([
    ['a PNG', dataUrl('image/png', PNG), true],
    ['a JPEG', dataUrl('image/jpeg', JPEG), true],
    ['a WebP', dataUrl('image/webp', WEBP), true],
    ['a GIF', dataUrl('image/gif', [0x47, 0x49, 0x46, 0x38]), false],
    ['an SVG', `data:image/svg+xml;base64,${btoa('<svg onload="x()"/>')}`, false],
    ['text renamed .png', dataUrl('image/png', [0x68, 0x65, 0x6c, 0x6c, 0x6f, 0x21, 0x21, 0x21]), false],
    ['a JPEG labelled PNG', dataUrl('image/png', JPEG), false],
    ['RIFF audio labelled WebP', dataUrl('image/webp', [0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x41, 0x56, 0x45]), false],
    ['an empty file', 'data:image/png;base64,', false],
    ['not a data URL', 'https://exemple.org/logo.png', false],
  ])('%s → %s', (_cas, url, attendu) => {
    expect(estImageAcceptee(url)).toBe(attendu);
  });
});
