// Which device the interface runs on: the owner's, or a collaborator's phone served by the team server.
export const CHEMIN_REJOINDRE = '/rejoindre-equipe';
export const MARQUEUR_SERVEUR_EQUIPE = 'kovali-wifi-host';

export interface InfoServeurEquipe {
  readonly app_nom?: string;
  readonly app_version?: string;
  readonly structure_nom?: string;
  readonly revision?: number;
}

export type ModeAppareil =
  | { readonly type: 'proprietaire' }
  | {
      readonly type: 'collaborateur';
      /** What the serving device said of itself, when it answered. */
      readonly info: InfoServeurEquipe | null;
      readonly codeInvitation: string;
    };

export interface IndicesMode {
  readonly hotePresent: boolean;
  readonly chemin: string;
  readonly recherche: string;
  readonly marqueurPresent: boolean;
}

export type Interroger = (adresse: string, init: RequestInit) => Promise<Response>;

function texteOuRien(valeur: unknown): string | undefined {
  return typeof valeur === 'string' ? valeur : undefined;
}

/**
 * Decided once at start-up. The status is read before the body: a join link opened on a phone must
 * reach the join screen even when the server answers an error page that is not JSON.
 */
export async function detecterModeCollaborateur(indices: IndicesMode, interroger: Interroger): Promise<ModeAppareil> {
  const codeInvitation = (new URLSearchParams(indices.recherche).get('invite') ?? '').trim();
  const cheminRejoindre = indices.chemin.includes(CHEMIN_REJOINDRE);
  const signeEquipe = cheminRejoindre || codeInvitation !== '';
  if (!signeEquipe && (indices.hotePresent || !indices.marqueurPresent)) return { type: 'proprietaire' };

  const repli: ModeAppareil = signeEquipe ? { type: 'collaborateur', info: null, codeInvitation } : { type: 'proprietaire' };
  let reponse: Response;
  try {
    reponse = await interroger('/api/wifi/info', { method: 'GET', headers: { Accept: 'application/json' }, cache: 'no-store' });
  } catch {
    return repli;
  }
  if (!reponse.ok) return repli;
  let corps: unknown;
  try {
    corps = JSON.parse(await reponse.text());
  } catch {
    // Something that is not the team server answered: this is the owner's own page.
    return { type: 'proprietaire' };
  }
  if (corps === null || typeof corps !== 'object') return repli;
  const objet = corps as Record<string, unknown>;
  if (!objet.mode_principal) return repli;
  const info: InfoServeurEquipe = {
    app_nom: texteOuRien(objet.app_nom),
    app_version: texteOuRien(objet.app_version),
    structure_nom: texteOuRien(objet.structure_nom),
    revision: typeof objet.revision === 'number' ? objet.revision : undefined,
  };
  return { type: 'collaborateur', info, codeInvitation };
}
