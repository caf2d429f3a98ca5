// Example records that demonstrate each module: loaded on request, never overwriting a stored record.
import { appliquerCalculs, CATALOGUE, TABLES_MODULES, type ModuleMetier } from '../catalogue';
import { dansTransaction, TABLE_CUMULS, TABLE_JOURNAL } from './base';
import { invaliderCumuls } from './cumuls';
import { avecClesIndex } from './cleListe';
import type { Fiche } from './fiche';
import { instantIso } from './identifiants';
import { ACTIONS_JOURNAL, ajouterEntreeJournal } from './journal';
import { executer, type ResultatStore } from './resultat';
import { utilisateurCourant } from './utilisateur';

/** ex-module3-2: the module id and the example's position counted from 1. */
export const idExemple = (module: Pick<ModuleMetier, 'id'>, position: number): string => `ex-${module.id}-${position}`;

/**
 * Stores every example whose id is not taken yet, with its computed fields filled in, and journals
 * how many were stored (also 0). One transaction: either all of this run lands or none of it.
 */
export function genererExemples(utilisateur: string = utilisateurCourant()): Promise<ResultatStore<number>> {
  return executer('Chargement des exemples impossible', () => {
    const maintenant = instantIso();
    return dansTransaction([...TABLES_MODULES, TABLE_JOURNAL, TABLE_CUMULS], async (tx) => {
      // Examples count for nobody, but they are rows the totals keep count of.
      await invaliderCumuls(tx);
      let stockes = 0;
      for (const module of CATALOGUE) {
        const magasin = tx.objectStore(module.table);
        for (let n = 1; n <= module.exemples.length; n++) {
          const id = idExemple(module, n);
          if ((await magasin.getKey(id)) !== undefined) continue;
          const fiche: Fiche = {
            ...appliquerCalculs(module, { ...module.exemples[n - 1] }),
            id,
            op_uuid: `op-${id}`,
            version_enregistrement: 1,
            cree_le: maintenant,
            modifie_le: maintenant,
            est_exemple: true,
            est_formation: false,
          };
          await magasin.add(avecClesIndex(module.table, fiche));
          stockes++;
        }
      }
      await ajouterEntreeJournal(tx, utilisateur, ACTIONS_JOURNAL.GENERATION_EXEMPLES, 'tous_modules', `nb=${stockes}`);
      return stockes;
    });
  });
}

/** Deletes every record whose est_exemple is exactly true, without tombstones, and journals the count. */
export function effacerExemples(utilisateur: string = utilisateurCourant()): Promise<ResultatStore<number>> {
  return executer('Effacement des exemples impossible', () =>
    dansTransaction([...TABLES_MODULES, TABLE_JOURNAL, TABLE_CUMULS], async (tx) => {
      await invaliderCumuls(tx);
      let supprimes = 0;
      for (const table of TABLES_MODULES) {
        // est_exemple is a boolean, which is not a valid index key: walk the table.
        let curseur = await tx.objectStore(table).openCursor();
        while (curseur) {
          if ((curseur.value as Partial<Fiche>).est_exemple === true) {
            await curseur.delete();
            supprimes++;
          }
          curseur = await curseur.continue();
        }
      }
      await ajouterEntreeJournal(tx, utilisateur, ACTIONS_JOURNAL.EFFACEMENT_EXEMPLES, 'tous_modules', `nb=${supprimes}`);
      return supprimes;
    }),
  );
}
