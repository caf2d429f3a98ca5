// Several records of one table written as one act: all land with one journal entry, or none does.
import { estTableModule } from '../catalogue';
import { dansTransaction, envoyerDernieresRequetes, TABLE_JOURNAL, TABLE_META, type TransactionEcriture } from './base';
import { avecClesIndex } from './cleListe';
import { ecrituresCumuls, tablesCumuls } from './cumuls';
import type { Fiche, FicheEntrante } from './fiches';
import { messageTableInconnue } from './fiches';
import { instantIso, nouvelUuid } from './identifiants';
import { construireEntree, insererEntree, lireDerniereEntree, type ActionJournal, type EntreeJournal } from './journal';
import { ErreurStore, executer, type ResultatStore } from './resultat';
import { cleTombstone, ecrireTombstonesDans, lireTombstonesDans } from './tombstones';
import { utilisateurCourant } from './utilisateur';

export interface DemandeLot {
  readonly table: string;
  /** New records (no id) or changes of stored ones (their id): each is merged over what is stored. */
  readonly fiches: readonly FicheEntrante[];
  readonly action: ActionJournal;
  readonly cible: string;
  readonly details: string;
  /**
   * Refuses the whole act, in its transaction, from the stored versions of the records it changes:
   * a French sentence to refuse, null to go on. It may await only requests of `tx`.
   */
  readonly controler?: (stockees: readonly (Fiche | undefined)[], tx: TransactionEcriture) => Promise<string | null> | string | null;
}

const texteOuNouveau = (valeur: unknown): string => (valeur === undefined || valeur === null || String(valeur) === '' ? nouvelUuid() : String(valeur));

const versionStockee = (fiche: Fiche | undefined): number => {
  const v = fiche?.version_enregistrement;
  return typeof v === 'number' && Number.isInteger(v) && v >= 1 ? v : 0;
};

/**
 * Writes every record of `demande` and its one journal entry in a single transaction. In training
 * mode the records are practice ones and nothing is journalled, as for a single record.
 */
export interface LotEnregistre {
  readonly fiches: Fiche[];
  /** The act's journal entry; none in training mode. */
  readonly entree: EntreeJournal | null;
}

export function enregistrerLot(demande: DemandeLot, utilisateur: string = utilisateurCourant(), formation = false): Promise<ResultatStore<LotEnregistre>> {
  return executer('Enregistrement groupé impossible', () => {
    const { table } = demande;
    if (!estTableModule(table)) throw new ErreurStore(messageTableInconnue(table));
    const maintenant = instantIso();
    const entrantes = demande.fiches.map((f) => ({ ...f, id: texteOuNouveau(f.id) }));
    return dansTransaction([table, TABLE_JOURNAL, TABLE_META, ...tablesCumuls(table)], async (tx) => {
      const magasin = tx.objectStore(table);
      const [stockees, tombstones, derniere] = await Promise.all([
        Promise.all(entrantes.map((f) => (f.id === undefined ? undefined : (magasin.get(f.id) as Promise<Fiche | undefined>)))),
        formation ? Promise.resolve([]) : lireTombstonesDans(tx),
        formation ? Promise.resolve(null) : lireDerniereEntree(tx),
      ]);
      const refus = demande.controler ? await demande.controler(stockees, tx) : null;
      if (refus !== null) throw new ErreurStore(refus);
      const nouvelles: Fiche[] = entrantes.map((f, i) => {
        const stockee = stockees[i];
        const fusion: Record<string, unknown> = { ...stockee, ...f };
        return avecClesIndex(table, {
          ...fusion,
          id: f.id,
          op_uuid: nouvelUuid(),
          version_enregistrement: versionStockee(stockee) + 1,
          cree_le: stockee && typeof stockee.cree_le === 'string' ? stockee.cree_le : maintenant,
          modifie_le: maintenant,
          est_exemple: (fusion.est_exemple ?? false) as boolean,
          est_formation: formation,
        }) as Fiche;
      });
      const cumuls = await ecrituresCumuls(
        tx,
        table,
        nouvelles.map((apres, i) => ({ avant: stockees[i], apres })),
      );
      const ecritures: (() => Promise<unknown>)[] = [...nouvelles.map((f) => () => magasin.put(f)), ...cumuls];
      let entree: EntreeJournal | null = null;
      if (!formation) {
        const ecrites = new Set(nouvelles.map((f) => cleTombstone(table, f.id)));
        const restantes = tombstones.filter((t) => !ecrites.has(cleTombstone(t.table, t.id)));
        if (restantes.length !== tombstones.length) ecritures.push(() => ecrireTombstonesDans(tx, restantes));
        const ajoutee = construireEntree(derniere, utilisateur, demande.action, demande.cible, demande.details);
        entree = ajoutee;
        ecritures.push(() => insererEntree(tx, ajoutee));
      }
      await envoyerDernieresRequetes(tx, ecritures, (ecrire) => ecrire());
      return { fiches: nouvelles, entree };
    });
  });
}
