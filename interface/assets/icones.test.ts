import { describe, expect, it } from 'vitest';
import { CATALOGUE } from '../catalogue';
import { ICONES, lireIcone } from './icones';

describe('icon set', () => {
  it('every mapped name resolves to a lucide picture', () => {
    const manquantes = Object.keys(ICONES).filter((nom) => !lireIcone(nom)?.includes('<svg'));
    expect(manquantes).toEqual([]);
  });

  it('covers every module icon of the catalogue', () => {
    expect(CATALOGUE.map((m) => m.icone).filter((nom) => !(nom in ICONES))).toEqual([]);
  });
});
