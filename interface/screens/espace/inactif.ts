// Background work of the workspace: in idle time where the page offers it, so that it never delays a
// frame or an input; elsewhere in short timer slices.

/** A slice of background work: it may go on while more than 1 ms of its time remains. */
export type Tranche = (tempsRestant: () => number) => void;

/** Runs the slice at the next idle time. Returns the cancellation. */
export function siInactif(tranche: Tranche): () => void {
  if (typeof requestIdleCallback === 'function') {
    const id = requestIdleCallback((delai) => tranche(() => delai.timeRemaining()), { timeout: 1000 });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(() => {
    const fin = performance.now() + 8;
    tranche(() => fin - performance.now());
  }, 0);
  return () => clearTimeout(id);
}
