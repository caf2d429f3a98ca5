// The record write path: idempotent upsert and bulk delete, each with its journal entry in the same transaction.
import { estTableModule } from '../catalogue';
import { dansTransaction, envoyerDernieresRequetes, envoyerRequetes, TABLE_JOURNAL, TABLE_META, type LigneCleValeur } from './base';
import { ecrituresCumuls, tablesCumuls } from './cumuls';
import { avecClesIndex } from './cleListe';
import { instantIso, nouvelUuid } from './identifiants';
import { ACTIONS_JOURNAL, ajouterEntreeJournal, construireEntree, insererEntree, lireDerniereEntree } from './journal';
import type { Fiche, FicheEntrante } from './fiche';
export type { EnveloppeFiche, Fiche, FicheEntrante } from './fiche';
import { echec, ErreurStore, executer, type ResultatStore } from './resultat';
import {
  cleTombstone,
  ecrireRestaurationsDans,
  ecrireTombstonesDans,
  fusionnerListes,
  lireRestaurationsDans,
  lireTombstonesDans,
  type Tombstone,
} from './tombstones';
import { utilisateurCourant } from './utilisateur';

export const messageTableInconnue = (table: string): string => `La table « ${table} » n'est pas une table de module.`;
export const MESSAGE_FICHE_INVALIDE = "La fiche à enregistrer n'est pas un objet.";

const texteOuNouveau = (valeur: unknown): string =>
  valeur === undefined || valeur === null || String(valeur) === '' ? nouvelUuid() : String(valeur);

const versionStockee = (fiche: Record<string, unknown> | undefined): number => {
  const v = fiche?.version_enregistrement;
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 ? v : 0;
};

function verifierTable(table: string): void {
  if (!estTableModule(table)) throw new ErreurStore(messageTableInconnue(table));
}

/**
 * A change received from a phone is marked by its op_uuid in the same transaction as its write: the
 * team server hands a change over until the owner's side confirms it, so the same change may come
 * twice, also after other writes of its record, and must land once.
 */
const PREFIXE_OPERATION_RECUE = 'operation-recue:';
const cleOperationRecue = (opUuid: string): string => `${PREFIXE_OPERATION_RECUE}${opUuid}`;

/**
 * Creates or changes one record. A write whose op_uuid is the stored one is a replay and changes
 * nothing. Outside training mode it removes the record's tombstone and journals the write; the
 * record, the tombstones and the journal entry land together or not at all.
 */
export function enregistrerFiche(
  table: string,
  fiche: FicheEntrante,
  utilisateur: string = utilisateurCourant(),
  formation = false,
): Promise<ResultatStore<Fiche>> {
  return ecrireFiche(table, fiche, utilisateur, formation, null) as Promise<ResultatStore<Fiche>>;
}

/** A change received from a phone, applied once by its op_uuid: null when it already was. */
export function enregistrerFicheRecue(
  table: string,
  fiche: FicheEntrante,
  utilisateur: string,
  opUuid: string,
): Promise<ResultatStore<Fiche | null>> {
  return ecrireFiche(table, fiche, utilisateur, false, opUuid === '' ? null : opUuid);
}

function ecrireFiche(
  table: string,
  fiche: FicheEntrante,
  utilisateur: string,
  formation: boolean,
  opRecue: string | null,
): Promise<ResultatStore<Fiche | null>> {
  if (typeof fiche !== 'object' || fiche === null || Array.isArray(fiche)) return Promise.resolve(echec(MESSAGE_FICHE_INVALIDE));
  return executer("Enregistrement de la fiche impossible", () => {
    verifierTable(table);
    const maintenant = instantIso();
    const id = texteOuNouveau(fiche.id);
    const opUuid = texteOuNouveau(fiche.op_uuid);
    return dansTransaction([table, TABLE_JOURNAL, TABLE_META, ...tablesCumuls(table)], async (tx) => {
      const magasin = tx.objectStore(table);
      const meta = tx.objectStore(TABLE_META);
      // The reads are independent: issued together, they cost one round trip to the store.
      const [stockee, tombstones, derniere, dejaRecue] = await Promise.all([
        magasin.get(id) as Promise<Fiche | undefined>,
        formation ? Promise.resolve([]) : lireTombstonesDans(tx),
        formation ? Promise.resolve(null) : lireDerniereEntree(tx),
        opRecue === null ? Promise.resolve(undefined) : (meta.get(cleOperationRecue(opRecue)) as Promise<LigneCleValeur | undefined>),
      ]);
      if (dejaRecue) return null;
      if (stockee && stockee.op_uuid === opUuid) return stockee;

      const fusion: Record<string, unknown> = { ...stockee, ...fiche };
      const nouvelle: Fiche = avecClesIndex(table, {
        ...fusion,
        id,
        op_uuid: opUuid,
        version_enregistrement: versionStockee(stockee) + 1,
        cree_le: stockee && typeof stockee.cree_le === 'string' ? stockee.cree_le : maintenant,
        modifie_le: maintenant,
        // Never decided here: whatever the incoming or stored record says, false when neither says.
        est_exemple: (fusion.est_exemple ?? false) as boolean,
        est_formation: formation,
      });
      const ecritures: (() => Promise<unknown>)[] = [() => magasin.put(nouvelle), ...(await ecrituresCumuls(tx, table, [{ avant: stockee, apres: nouvelle }]))];
      if (!formation) {
        const cle = cleTombstone(table, id);
        const restantes = tombstones.filter((t) => cleTombstone(t.table, t.id) !== cle);
        if (restantes.length !== tombstones.length) ecritures.push(() => ecrireTombstonesDans(tx, restantes));
        const action = stockee ? ACTIONS_JOURNAL.MODIFICATION : ACTIONS_JOURNAL.CREATION;
        const entree = construireEntree(derniere, utilisateur, action, `${table}:${id}`, `version=${nouvelle.version_enregistrement}`);
        ecritures.push(() => insererEntree(tx, entree));
      }
      if (opRecue !== null) ecritures.push(() => meta.put({ cle: cleOperationRecue(opRecue), valeur: maintenant } satisfies LigneCleValeur));
      await envoyerDernieresRequetes(tx, ecritures, (ecrire) => ecrire());
      return nouvelle;
    });
  });
}

/**
 * Deletes records and leaves a tombstone for every id given — also for ids that did not exist —
 * except practice records: they never leave this device, so no other device needs their marker,
 * and their markers would push real ones out of the bounded list. Journals the number of ids asked
 * for, practice ones included, and returns it.
 */
export async function supprimerFiches(
  table: string,
  ids: readonly string[],
  utilisateur: string = utilisateurCourant(),
  opRecue: string | null = null,
): Promise<ResultatStore<number>> {
  const r = await supprimerFichesGardees(table, ids, utilisateur, opRecue);
  return r.ok ? { ok: true, valeur: r.valeur.nombre } : r;
}

export interface SuppressionGardee {
  /** The number of ids asked for. */
  readonly nombre: number;
  /** The records as they were stored, each once: what `restaurerFiches` puts back. */
  readonly supprimees: readonly Fiche[];
}

/** The same, giving back the deleted records so that the deletion can be undone. */
export function supprimerFichesGardees(
  table: string,
  ids: readonly string[],
  utilisateur: string = utilisateurCourant(),
  opRecue: string | null = null,
): Promise<ResultatStore<SuppressionGardee>> {
  if (ids.length === 0) return Promise.resolve({ ok: true, valeur: { nombre: 0, supprimees: [] } });
  return executer('Suppression impossible', () => {
    verifierTable(table);
    const maintenant = instantIso();
    const cles = ids.map(String);
    return dansTransaction([table, TABLE_JOURNAL, TABLE_META, ...tablesCumuls(table)], async (tx) => {
      if (opRecue) {
        // A deletion received from a phone and already applied: nothing more to do or journal.
        const meta = tx.objectStore(TABLE_META);
        if (await meta.get(cleOperationRecue(opRecue))) return { nombre: 0, supprimees: [] };
        await meta.put({ cle: cleOperationRecue(opRecue), valeur: maintenant } satisfies LigneCleValeur);
      }
      const magasin = tx.objectStore(table);
      const stockees = await Promise.all(
        cles.map((id) => {
          const lue = magasin.get(id) as Promise<Fiche | undefined>;
          lue.catch(() => {}); // observed by Promise.all; the others must not go unhandled
          return lue;
        }),
      );
      // Each record once, even when its id was asked for twice: its totals leave once.
      const supprimees = new Map<string, Fiche>();
      cles.forEach((id, i) => stockees[i] && supprimees.set(id, stockees[i]));
      const cumuls = await ecrituresCumuls(tx, table, [...supprimees.values()].map((avant) => ({ avant })));
      await envoyerRequetes([...cles.map((id) => () => magasin.delete(id)), ...cumuls], (ecrire) => ecrire());
      const nouvelles: Tombstone[] = cles
        .filter((_id, i) => stockees[i]?.est_formation !== true)
        .map((id) => ({ table, id, deleted_at: maintenant, deleted_by: utilisateur }));
      if (nouvelles.length > 0) await ecrireTombstonesDans(tx, fusionnerListes(await lireTombstonesDans(tx), nouvelles));
      await ajouterEntreeJournal(tx, utilisateur, ACTIONS_JOURNAL.SUPPRESSION_GROUPEE, table, `nb=${ids.length}`);
      return { nombre: ids.length, supprimees: [...supprimees.values()] };
    });
  });
}

export interface BilanRestaurationFiches {
  readonly restaurees: number;
  /** Ids written again since the deletion (a collaborator's change, say): left as they now are. */
  readonly dejaPresentes: number;
}

/**
 * Undoes a deletion: puts the records back exactly as they were stored (same ids, versions,
 * op_uuids and dates), takes their tombstones away, notes their restoration so that a copy of the
 * tombstone received later from elsewhere cannot delete them again, moves the members' totals
 * back, and journals it — in one transaction. A record whose id exists again is never overwritten.
 */
export function restaurerFiches(
  table: string,
  fiches: readonly Fiche[],
  utilisateur: string = utilisateurCourant(),
): Promise<ResultatStore<BilanRestaurationFiches>> {
  if (fiches.length === 0) return Promise.resolve({ ok: true, valeur: { restaurees: 0, dejaPresentes: 0 } });
  return executer('Annulation de la suppression impossible', () => {
    verifierTable(table);
    const maintenant = instantIso();
    return dansTransaction([table, TABLE_JOURNAL, TABLE_META, ...tablesCumuls(table)], async (tx) => {
      const magasin = tx.objectStore(table);
      const [presentes, tombstones, restaurations] = await Promise.all([
        Promise.all(fiches.map((f) => magasin.getKey(String(f.id)))),
        lireTombstonesDans(tx),
        lireRestaurationsDans(tx),
      ]);
      const aRestaurer = fiches.filter((_f, i) => presentes[i] === undefined);
      if (aRestaurer.length === 0) return { restaurees: 0, dejaPresentes: fiches.length };
      const cumuls = await ecrituresCumuls(tx, table, aRestaurer.map((apres) => ({ apres })));
      const reelles = aRestaurer.filter((f) => f.est_formation !== true);
      const cles = new Set(reelles.map((f) => cleTombstone(table, String(f.id))));
      const ecritures: (() => Promise<unknown>)[] = [...aRestaurer.map((f) => () => magasin.put(avecClesIndex(table, f))), ...cumuls];
      const restantes = tombstones.filter((t) => !cles.has(cleTombstone(t.table, t.id)));
      if (restantes.length !== tombstones.length) ecritures.push(() => ecrireTombstonesDans(tx, restantes));
      if (reelles.length > 0) {
        ecritures.push(() => ecrireRestaurationsDans(tx, restaurations, reelles.map((f) => ({ table, id: String(f.id), restaure_le: maintenant }))));
      }
      await envoyerRequetes(ecritures, (ecrire) => ecrire());
      await ajouterEntreeJournal(tx, utilisateur, ACTIONS_JOURNAL.ANNULATION_SUPPRESSION, table, `nb=${aRestaurer.length}`);
      return { restaurees: aRestaurer.length, dejaPresentes: fiches.length - aRestaurer.length };
    });
  });
}

/** How long a received change's mark is kept: far longer than any change waits to be confirmed. */
export const DUREE_OPERATIONS_RECUES_MS = 30 * 86_400_000;

/** Removes the marks of received changes stored before `avant` (ISO instant); returns how many went. */
export function oublierOperationsRecues(avant: string): Promise<ResultatStore<number>> {
  return executer('Nettoyage des modifications reçues impossible', () =>
    dansTransaction([TABLE_META], async (tx) => {
      const plage = IDBKeyRange.bound(PREFIXE_OPERATION_RECUE, `${PREFIXE_OPERATION_RECUE}\uffff`);
      let n = 0;
      for (let curseur = await tx.objectStore(TABLE_META).openCursor(plage); curseur; curseur = await curseur.continue()) {
        const ligne = curseur.value as LigneCleValeur;
        if (typeof ligne.valeur === 'string' && ligne.valeur < avant) {
          await curseur.delete();
          n++;
        }
      }
      return n;
    }),
  );
}
