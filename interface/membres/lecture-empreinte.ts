// Today's fingerprint, read from the store in one transaction so that count and head agree.
import { enLecture, TABLE_JOURNAL } from '../store';
import { lireDerniereEntree } from '../store/journal';
import { executer, type ResultatStore } from '../store/resultat';
import { empreinteDe, type EmpreinteJournal } from './empreinte-journal';

export function lireEmpreinteJournal(): Promise<ResultatStore<EmpreinteJournal>> {
  return executer("Lecture du journal d'audit impossible", () =>
    enLecture([TABLE_JOURNAL], async (tx) => {
      const [nombre, derniere] = await Promise.all([tx.objectStore(TABLE_JOURNAL).count(), lireDerniereEntree(tx)]);
      const empreinte = empreinteDe(derniere ? [derniere] : []);
      return { nombre, hash: empreinte.hash };
    }),
  );
}
