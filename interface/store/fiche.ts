// The shape of a stored record, apart from the write path, so that readers and totals need not import it.
import type { ValeursFiche } from '../catalogue';

/** The bookkeeping properties every stored record carries. */
export interface EnveloppeFiche {
  id: string;
  op_uuid: string;
  version_enregistrement: number;
  cree_le: string;
  modifie_le: string;
  est_exemple: boolean;
  est_formation: boolean;
}

/** One stored record: the module's field values under their keys, any other properties, and the envelope. */
export type Fiche = EnveloppeFiche & Record<string, unknown>;

/** A record as handed to the upsert: any envelope property may be missing. */
export type FicheEntrante = ValeursFiche & Partial<Record<keyof EnveloppeFiche, unknown>>;
