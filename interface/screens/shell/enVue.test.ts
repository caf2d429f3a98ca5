import { describe, expect, it } from 'vitest';
import { defilementPourVoir, type Bande } from './enVue';

// A window of 768 px whose top 110 px are under the header and the module's bar, nothing at the bottom.
const zone: Bande = { haut: 110, bas: 768 };

describe('scrolling a confirmation into view', () => {
  it.each<[string, Bande, number]>([
    ['already in view: no move', { haut: 300, bas: 340 }, 0],
    ['under the stuck bar: up until it shows below it', { haut: 70, bas: 110 }, -52],
    ['above the window: up', { haut: -900, bas: -860 }, -1022],
    ['below the window: down by the least', { haut: 2000, bas: 2040 }, 1284],
    ['taller than the zone: its top shows', { haut: 500, bas: 1500 }, 378],
    ['touching the margin: no move', { haut: 122, bas: 756 }, 0],
  ])('%s', (_cas, element, attendu) => {
    expect(defilementPourVoir(element, zone)).toBe(attendu);
  });
});
