// The interface's handle on the native host. The host is looked for at every call, never
// cached: the same build runs in the host's window, in browser mode and on a phone.

/** The host's command entry point: a command name and its named arguments. */
export interface PontHote {
  invoke(commande: string, args?: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    /** Set by the host's window and by its browser mode. */
    __KOVALI_HOTE__?: unknown;
    /** The shell's bare invoke function, accepted when the object above is absent. */
    __KOVALI_INVOKE__?: unknown;
    /** The Android plug-in, a separate bridge with its own operations. */
    __KOVALI_MOBILE__?: unknown;
  }
}

/** Where the host's globals are looked for: the page's global object, or a test's stand-in. */
export interface PorteeHote {
  __KOVALI_HOTE__?: unknown;
  __KOVALI_INVOKE__?: unknown;
  __KOVALI_MOBILE__?: unknown;
}

const portee = (): PorteeHote => globalThis as unknown as PorteeHote;

type Invocation = (commande: string, args?: Record<string, unknown>) => Promise<unknown>;

function estObjet(valeur: unknown): valeur is Record<string, unknown> {
  return (typeof valeur === 'object' || typeof valeur === 'function') && valeur !== null;
}

/** The host's public object when it carries invoke, else its bare invoke function, else null. */
export function trouverPontHote(ou: PorteeHote = portee()): PontHote | null {
  const publique = ou.__KOVALI_HOTE__;
  if (estObjet(publique) && typeof publique.invoke === 'function') return publique as unknown as PontHote;
  const interne = ou.__KOVALI_INVOKE__;
  if (typeof interne === 'function') {
    const invoke = interne as Invocation;
    return { invoke: (commande, args) => invoke(commande, args) };
  }
  return null;
}

export function mobilePresent(ou: PorteeHote = portee()): boolean {
  return estObjet(ou.__KOVALI_MOBILE__);
}

/** True inside the host's window or browser mode, or inside the Android container. */
export function dansConteneurNatif(ou: PorteeHote = portee()): boolean {
  return trouverPontHote(ou) !== null || mobilePresent(ou);
}

/** The host rejects with one French text; anything else is turned into text too. */
export function texteErreur(erreur: unknown): string {
  if (typeof erreur === 'string') return erreur;
  if (erreur instanceof Error) return erreur.message || erreur.name;
  return String(erreur);
}
