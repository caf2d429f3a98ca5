// The web engine's local and session storage. Reaching them can throw (storage disabled, an opaque
// origin): a failed access reads as no storage, and every caller falls back to its defaults.

function stockageNomme(nom: 'localStorage' | 'sessionStorage'): Storage | undefined {
  try {
    return globalThis[nom] ?? undefined;
  } catch {
    return undefined;
  }
}

/** Per-device preferences and drafts, under "kovali-" keys. */
export function stockageLocal(): Storage | undefined {
  return stockageNomme('localStorage');
}

/** What lives as long as the window. */
export function stockageSession(): Storage | undefined {
  return stockageNomme('sessionStorage');
}
