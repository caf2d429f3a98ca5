// The workspace writes through one interface: the local write path on the owner's device (and in
// training mode), or the collaborator's mutation sender on a phone. Screens never know which.
import { enregistrerFiche, instantIso, nouvelUuid, restaurerFiches, supprimerFichesGardees, type Fiche } from '../../store';

export type ReponseEnregistrement =
  | { readonly statut: 'acceptee'; readonly fiche: Fiche; readonly message?: string }
  | { readonly statut: 'conflit'; readonly message?: string }
  | { readonly statut: 'refusee'; readonly message?: string };

export interface ReponseSuppression {
  /** Number of ids actually deleted (or queued) before a refusal. */
  readonly supprimes: number;
  readonly ok: boolean;
  readonly message?: string;
  /** The deleted records as stored, where the deletion can be undone. */
  readonly supprimees?: readonly Fiche[];
}

export type ReponseRestauration = { readonly ok: true; readonly restaurees: number; readonly dejaPresentes: number } | { readonly ok: false; readonly message: string };

export interface EcrituresModule {
  /** Creates (no base version) or changes one record. */
  enregistrer(fiche: Readonly<Record<string, unknown>>, versionBase?: number): Promise<ReponseEnregistrement>;
  supprimer(ids: readonly string[]): Promise<ReponseSuppression>;
  /**
   * Puts deleted records back as they were. Only where the records are stored here: a phone's
   * deletion has gone to the main device, and its undo would be a new write there.
   */
  restaurer?(fiches: readonly Fiche[]): Promise<ReponseRestauration>;
}

export function ecrituresLocales(table: string, utilisateur: string, formation: boolean): EcrituresModule {
  return {
    async enregistrer(fiche) {
      const r = await enregistrerFiche(table, fiche, utilisateur, formation);
      return r.ok ? { statut: 'acceptee', fiche: r.valeur } : { statut: 'refusee', message: r.message };
    },
    async supprimer(ids) {
      const r = await supprimerFichesGardees(table, ids, utilisateur);
      return r.ok ? { ok: true, supprimes: ids.length, supprimees: r.valeur.supprimees } : { ok: false, supprimes: 0, message: r.message };
    },
    async restaurer(fiches) {
      const r = await restaurerFiches(table, fiches, utilisateur);
      return r.ok ? { ok: true, ...r.valeur } : { ok: false, message: r.message };
    },
  };
}

/** What the workspace asks a collaborator's phone to send for one change, and what it answers. */
export type DemandeOperationEquipe =
  | { type: 'upsert'; table: string; record: Record<string, unknown>; base_version?: number }
  | { type: 'delete'; table: string; id: string };

export interface ResultatOperationEquipe {
  readonly ok: boolean;
  readonly record?: Record<string, unknown>;
  readonly horsLigne?: boolean;
  readonly conflit?: boolean;
  readonly message?: string;
}

export const MESSAGE_SUPPRESSION_REFUSEE = "Suppression refusée par l'appareil maître.";

export function ecrituresCollaborateur(
  table: string,
  envoyerOperation: (demande: DemandeOperationEquipe) => Promise<ResultatOperationEquipe>,
): EcrituresModule {
  return {
    async enregistrer(fiche, versionBase) {
      const maintenant = instantIso();
      const nouvelle = versionBase === undefined;
      const record: Record<string, unknown> = {
        ...fiche,
        id: fiche.id ? String(fiche.id) : nouvelUuid(),
        op_uuid: nouvelUuid(),
        version_enregistrement: nouvelle ? 1 : versionBase + 1,
        cree_le: nouvelle ? maintenant : (fiche.cree_le ?? maintenant),
        modifie_le: maintenant,
        est_formation: false,
        est_exemple: false,
      };
      const r = await envoyerOperation(
        nouvelle ? { type: 'upsert', table, record } : { type: 'upsert', table, record, base_version: versionBase },
      );
      if (r.ok) return { statut: 'acceptee', fiche: (r.record ?? record) as Fiche, message: r.message };
      return r.conflit ? { statut: 'conflit', message: r.message } : { statut: 'refusee', message: r.message };
    },
    async supprimer(ids) {
      let supprimes = 0;
      for (const id of ids) {
        const r = await envoyerOperation({ type: 'delete', table, id });
        if (!r.ok) return { ok: false, supprimes, message: r.message || MESSAGE_SUPPRESSION_REFUSEE };
        supprimes++;
      }
      return { ok: true, supprimes };
    },
  };
}
