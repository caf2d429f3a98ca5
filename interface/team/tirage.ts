// What the owner's device does with the changes its team server hands over: each collaborator
// change through the write path, in order, and the accounts and invitations the server changed.
// The server hands the queue over until the owner's side confirms it has stored it; a change that
// cannot be stored yet is kept and tried again, and holds back the confirmation of those after it.
import { estTableModule } from '../catalogue';
import type { Compte } from '../access/compte';
import type { StatutInvitation } from '../access/invitation';
import {
  CLE_INVITATIONS_EQUIPE,
  dansTransaction,
  descriptionErreur,
  enregistrerFicheRecue,
  supprimerFiches,
  TABLE_COMPTES,
  TABLE_META,
  type Fiche,
  type LigneCleValeur,
  type ResultatStore,
} from '../store';

/** Journalled as the author of a pulled change that names nobody. */
export const UTILISATEUR_WIFI_PAR_DEFAUT = 'collab_wifi';

/** A pulled change, checked: a module table, and what it carries. */
export interface MutationLue {
  readonly type: 'upsert' | 'delete';
  readonly table: string;
  /** The record's id: changes to one record are applied in the order they were made. */
  readonly cle: string;
  readonly record?: Record<string, unknown>;
  readonly utilisateur: string;
  readonly op_uuid: string;
  /** Its place in the server's queue (0: not numbered): confirmed once stored. */
  readonly sequence: number;
}

export type LectureMutation =
  | { readonly ok: true; readonly mutation: MutationLue }
  | { readonly ok: false; readonly raison: 'table-inconnue' | 'invalide'; readonly table: string };

const texte = (v: unknown): string => (typeof v === 'string' ? v : '');
const estObjet = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The server accepts any table text: only the catalogue's tables are written here. */
export function lireMutation(brute: unknown): LectureMutation {
  if (!estObjet(brute)) return { ok: false, raison: 'invalide', table: '' };
  const table = texte(brute.table);
  const utilisateur = texte(brute.utilisateur).trim() || UTILISATEUR_WIFI_PAR_DEFAUT;
  const op_uuid = texte(brute.op_uuid);
  const sequence = typeof brute.sequence === 'number' && Number.isSafeInteger(brute.sequence) && brute.sequence > 0 ? brute.sequence : 0;
  if (brute.type === 'upsert' && table !== '' && estObjet(brute.record)) {
    if (!estTableModule(table)) return { ok: false, raison: 'table-inconnue', table };
    return { ok: true, mutation: { type: 'upsert', table, cle: texte(brute.record.id), record: brute.record, utilisateur, op_uuid, sequence } };
  }
  if (brute.type === 'delete' && table !== '' && texte(brute.id) !== '') {
    if (!estTableModule(table)) return { ok: false, raison: 'table-inconnue', table };
    return { ok: true, mutation: { type: 'delete', table, cle: texte(brute.id), utilisateur, op_uuid, sequence } };
  }
  return { ok: false, raison: 'invalide', table };
}

/** A change that could not be stored yet. */
export interface MutationEnAttente {
  readonly mutation: MutationLue;
  /** Attempts made so far (0: not tried yet). */
  readonly tentatives: number;
  /** Why the last attempt failed. */
  readonly message: string;
}

/** Each write applies a change once by its op_uuid: the server hands changes over until confirmed. */
export interface EcrituresTirage {
  enregistrer(table: string, record: Record<string, unknown>, utilisateur: string, opUuid: string): Promise<ResultatStore<unknown>>;
  supprimer(table: string, ids: readonly string[], utilisateur: string, opUuid: string): Promise<ResultatStore<unknown>>;
}

export const ECRITURES_STORE: EcrituresTirage = {
  enregistrer: (table, record, utilisateur, opUuid) => enregistrerFicheRecue(table, record, utilisateur, opUuid),
  supprimer: (table, ids, utilisateur, opUuid) => supprimerFiches(table, ids, utilisateur, opUuid === '' ? null : opUuid),
};

/** A change as it stands in the store: the record the write path left, or the id deleted. */
export type ChangementStocke =
  | { readonly type: 'upsert'; readonly table: string; readonly fiche: Fiche }
  | { readonly type: 'delete'; readonly table: string; readonly id: string };

/** A pulled change stored here, and what it left in the store (null when the write did not say). */
export interface MutationStockee {
  readonly mutation: MutationLue;
  readonly stocke: ChangementStocke | null;
}

export interface BilanMutations {
  readonly appliquees: number;
  /** The changes stored, in their order. */
  readonly stockees: MutationStockee[];
  /** Still to store, in their order: the failed ones, and those waiting behind a failed change of the same record. */
  readonly enAttente: MutationEnAttente[];
}

/** Failures in a row after which the rest of a pass waits for the next cycle (the store is likely unavailable). */
export const ECHECS_MAX_PAR_PASSE = 5;

const cleFiche = (m: MutationLue): string => `${m.table}|${m.cle}`;

/**
 * Applies the changes in order. A failure does not stop the others, but a later change of the same
 * record waits behind it: retrying the older one afterwards would undo the newer. Upserts are
 * idempotent by op_uuid, so a retry of a change that was in fact stored changes nothing.
 */
export async function appliquerMutations(
  aFaire: readonly MutationEnAttente[],
  ecritures: EcrituresTirage = ECRITURES_STORE,
): Promise<BilanMutations> {
  const enAttente: MutationEnAttente[] = [];
  const stockees: MutationStockee[] = [];
  const bloquees = new Set<string>();
  let appliquees = 0;
  let echecsDeSuite = 0;
  for (const entree of aFaire) {
    const m = entree.mutation;
    if (bloquees.has(cleFiche(m)) || echecsDeSuite >= ECHECS_MAX_PAR_PASSE) {
      enAttente.push(entree);
      bloquees.add(cleFiche(m));
      continue;
    }
    let resultat: ResultatStore<unknown>;
    try {
      resultat =
        m.type === 'upsert'
          ? await ecritures.enregistrer(m.table, m.record ?? {}, m.utilisateur, m.op_uuid)
          : await ecritures.supprimer(m.table, [m.cle], m.utilisateur, m.op_uuid);
    } catch (erreur) {
      resultat = { ok: false, message: `${descriptionErreur(erreur)}.` };
    }
    if (resultat.ok) {
      appliquees++;
      echecsDeSuite = 0;
      stockees.push({ mutation: m, stocke: changementStocke(m, resultat.valeur) });
    } else {
      enAttente.push({ mutation: m, tentatives: entree.tentatives + 1, message: resultat.message });
      bloquees.add(cleFiche(m));
      echecsDeSuite++;
    }
  }
  return { appliquees, stockees, enAttente };
}

function changementStocke(m: MutationLue, valeur: unknown): ChangementStocke | null {
  if (m.type === 'delete') return { type: 'delete', table: m.table, id: m.cle };
  return estObjet(valeur) && valeur.id === m.cle ? { type: 'upsert', table: m.table, fiche: valeur as Fiche } : null;
}

/** The pull result, read defensively: anything missing or of another type counts as absent. */
export interface TirageLu {
  readonly mutations: readonly unknown[];
  readonly comptesMaj: readonly unknown[] | null;
  readonly invitationsMaj: readonly unknown[] | null;
  readonly sessions: readonly unknown[] | null;
  readonly revision: number | null;
  /** The number of the last queued change handed over: confirmed once everything up to it is stored. */
  readonly jusquA: number | null;
  /** The numbers the server's account and invitation changes were given: not confirmed until stored. */
  readonly sequenceComptes: number | null;
  readonly sequenceInvitations: number | null;
}

export function lireTirage(brut: unknown): TirageLu {
  const o = estObjet(brut) ? brut : {};
  const liste = (v: unknown) => (Array.isArray(v) ? (v as unknown[]) : null);
  const comptes = liste(o.comptes_maj);
  const numero = (v: unknown) => (typeof v === 'number' && Number.isSafeInteger(v) && v >= 0 ? v : null);
  return {
    mutations: liste(o.mutations) ?? [],
    comptesMaj: comptes && comptes.length > 0 ? comptes : null,
    invitationsMaj: liste(o.invitations_maj),
    sessions: liste(o.sessions),
    revision: typeof o.revision === 'number' && Number.isFinite(o.revision) ? o.revision : null,
    jusquA: numero(o.jusqu_a),
    sequenceComptes: numero(o.sequence_comptes),
    sequenceInvitations: numero(o.sequence_invitations),
  };
}

/** The account keys the team server writes (a first-access personalisation). */
const CLES_COMPTE_SERVEUR = ['sel_hex', 'pin_hash_hex', 'mot_de_passe_hash_hex'] as const;

/**
 * Stores the first-access personalisations among the accounts the server sent back. Only the keys
 * the server writes are taken, and only for an account still waiting for its first access here:
 * the server's copy may predate a revocation made on this device meanwhile, which must stand.
 */
export async function stockerComptesRecus(recus: readonly unknown[]): Promise<ResultatStore<number>> {
  try {
    const changes = await dansTransaction([TABLE_COMPTES], async (tx) => {
      const magasin = tx.objectStore(TABLE_COMPTES);
      let n = 0;
      for (const recu of recus) {
        if (!estObjet(recu) || texte(recu.id) === '' || recu.premier_acces === true) continue;
        const stocke = (await magasin.get(texte(recu.id))) as Compte | undefined;
        if (!stocke || stocke.premier_acces !== true) continue;
        if (!CLES_COMPTE_SERVEUR.every((cle) => typeof recu[cle] === 'string')) continue;
        const maj: Compte = { ...stocke, premier_acces: false };
        for (const cle of CLES_COMPTE_SERVEUR) maj[cle] = recu[cle] as string;
        await magasin.put(maj);
        n++;
      }
      return n;
    });
    return { ok: true, valeur: changes };
  } catch (erreur) {
    return { ok: false, message: `Enregistrement des comptes reçus impossible : ${descriptionErreur(erreur)}.` };
  }
}

const STATUTS_SERVEUR: ReadonlySet<string> = new Set<StatutInvitation>(['active', 'reservee', 'consommee', 'expiree', 'annulee']);

/**
 * Takes the statuses the server set on the stored invitations (joined, used, expired). The stored
 * list keeps its entries: one created here after the server's copy was made is not dropped.
 */
export async function stockerInvitationsRecues(recues: readonly unknown[]): Promise<ResultatStore<unknown[]>> {
  const statuts = new Map<string, string>();
  for (const r of recues) {
    if (!estObjet(r) || texte(r.code) === '' || !STATUTS_SERVEUR.has(texte(r.statut))) continue;
    const cle = `${texte(r.code)}|${texte(r.collaborateur_id)}`;
    if (!statuts.has(cle)) statuts.set(cle, texte(r.statut));
  }
  try {
    const liste = await dansTransaction([TABLE_META], async (tx) => {
      const magasin = tx.objectStore(TABLE_META);
      const ligne = (await magasin.get(CLE_INVITATIONS_EQUIPE)) as LigneCleValeur | undefined;
      const stockee: unknown[] = Array.isArray(ligne?.valeur) ? (ligne.valeur as unknown[]) : [];
      let change = false;
      const nouvelle = stockee.map((i) => {
        if (!estObjet(i)) return i;
        const statut = statuts.get(`${texte(i.code)}|${texte(i.collaborateur_id)}`);
        if (statut === undefined || statut === i.statut) return i;
        change = true;
        return { ...i, statut };
      });
      if (change) await magasin.put({ cle: CLE_INVITATIONS_EQUIPE, valeur: nouvelle } satisfies LigneCleValeur);
      return nouvelle;
    });
    return { ok: true, valeur: liste };
  } catch (erreur) {
    return { ok: false, message: `Enregistrement des invitations reçues impossible : ${descriptionErreur(erreur)}.` };
  }
}
