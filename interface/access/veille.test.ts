import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { VeilleInactivite, type CauseExpiration } from './veille';

const MINUTE = 60_000;

describe('VeilleInactivite', () => {
  let causes: CauseExpiration[];
  let veille: VeilleInactivite;
  beforeEach(() => {
    vi.useFakeTimers({ now: 0 });
    causes = [];
    veille = new VeilleInactivite({ surExpiration: (c) => causes.push(c) });
    veille.demarrer();
  });
  afterEach(() => vi.useRealTimers());

  it('locks at the first 15-second check at or after 15 minutes without a press', () => {
    vi.advanceTimersByTime(15 * MINUTE - 1);
    expect(causes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(causes).toEqual(['inactivite']);
    vi.advanceTimersByTime(30 * MINUTE);
    expect(causes).toHaveLength(1);
  });

  it('a press restarts the count', () => {
    vi.advanceTimersByTime(10 * MINUTE);
    veille.activite();
    vi.advanceTimersByTime(14 * MINUTE);
    expect(causes).toEqual([]);
    vi.advanceTimersByTime(MINUTE + 15_000);
    expect(causes).toEqual(['inactivite']);
  });

  it('16 minutes in the background without checks lock with the background reason', () => {
    veille.masque();
    // A hidden page may get no timers at all: move the clock without running them.
    vi.setSystemTime(16 * MINUTE);
    veille.visible();
    expect(causes).toEqual(['arriere-plan']);
    vi.advanceTimersByTime(30 * MINUTE);
    expect(causes).toHaveLength(1);
  });

  it('10 minutes in the background right after activity stay unlocked', () => {
    vi.advanceTimersByTime(MINUTE);
    veille.activite();
    veille.masque();
    vi.advanceTimersByTime(10 * MINUTE);
    veille.visible();
    expect(causes).toEqual([]);
  });

  it('does nothing once stopped', () => {
    veille.arreter();
    veille.masque();
    vi.advanceTimersByTime(60 * MINUTE);
    veille.visible();
    expect(causes).toEqual([]);
  });
});
