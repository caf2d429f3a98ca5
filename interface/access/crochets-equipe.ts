// What the team console provides to the accounts screens. Until it is filled (or while the team
// server is stopped) publishing does nothing and the invitation links use the page's own address.
export interface CrochetsEquipe {
  /** True while the local-network server runs. */
  serveurActif(): boolean;
  /** The server's base address when it runs and knows one. */
  urlBase(): string | null;
  /** Publishes a fresh snapshot; rejects when the server could not take it. */
  publier(): Promise<void>;
  /** Pulls pending collaborator changes. */
  tirer(): Promise<void>;
}

const INACTIFS: CrochetsEquipe = {
  serveurActif: () => false,
  urlBase: () => null,
  publier: async () => {},
  tirer: async () => {},
};

let crochets: CrochetsEquipe = INACTIFS;

export function definirCrochetsEquipe(nouveaux: CrochetsEquipe | null): void {
  crochets = nouveaux ?? INACTIFS;
}

export function crochetsEquipe(): CrochetsEquipe {
  return crochets;
}

/** The server's address when it runs, else the address this interface is served from. */
export function adresseBaseInvitation(origine: string = globalThis.location?.origin ?? ''): string {
  const c = crochets;
  const url = c.serveurActif() ? c.urlBase() : null;
  return url && url.trim() !== '' ? url : origine;
}

/** After a local change: publish when the server runs. False when that publish failed. */
export async function publierSiServeurActif(aussiTirer = false): Promise<boolean> {
  const c = crochets;
  if (!c.serveurActif()) return true;
  try {
    await c.publier();
    if (aussiTirer) await c.tirer();
    return true;
  } catch {
    return false;
  }
}
