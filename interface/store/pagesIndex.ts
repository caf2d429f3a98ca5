// An index range read in order by pages of records, in either direction: a few requests per page
// where a cursor makes one per record, each a round trip to the store's process.
import type { CleListe } from './cleListe';
import type { Fiche } from './fiche';

export interface LueIndex {
  readonly cle: CleListe;
  readonly fiche: Fiche;
}

interface EnregistrementIndex {
  readonly key: IDBValidKey;
  readonly value: unknown;
}

interface OptionsLectureIndex {
  readonly query: IDBKeyRange;
  readonly count?: number;
  readonly direction: 'next' | 'prev';
}

// Recent Chromium only; WebKitGTK (the desktop host) has neither getAllRecords nor a direction for getAll.
type IndexEnregistrements = IDBIndex & { getAllRecords?: (options: OptionsLectureIndex) => IDBRequest<EnregistrementIndex[]> };

function resultat<T>(requete: IDBRequest<T>): Promise<T> {
  return new Promise((ok, ko) => {
    requete.onsuccess = () => ok(requete.result);
    requete.onerror = () => ko(requete.error);
  });
}

const memeCle = (a: CleListe, b: CleListe): boolean => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// The index key is the record's own cle_liste: the index is made on that path.
const lue = (valeur: unknown): LueIndex => {
  const fiche = valeur as Fiche;
  return { cle: fiche.cle_liste as CleListe, fiche };
};

export interface PagesIndex {
  /** The next records in the direction, at least one and at most `taille` (more for a run of equal keys); none at the end. */
  suivante(taille: number): Promise<LueIndex[]>;
}

/**
 * Pages of `plage` in `sens`. Equal keys follow the primary key (backwards for 'prev'), and a range
 * can only start at a key: a page that ends inside a run of equal keys is followed by one that
 * starts at that key and skips the records of the run already given. A run longer than a page is
 * read whole, so that skipping never re-reads more than a page.
 */
export function pagesIndex(index: IDBIndex, plage: IDBKeyRange, sens: 'next' | 'prev'): PagesIndex {
  const enregistrements = (index as IndexEnregistrements).getAllRecords?.bind(index);
  // The last key given, how many records of its run were given, and whether that run is done.
  let borne: CleListe | null = null;
  let deja = 0;
  let close = false;

  const reste = (): IDBKeyRange => {
    if (borne === null) return plage;
    return sens === 'next'
      ? IDBKeyRange.bound(borne, plage.upper, close, plage.upperOpen)
      : IDBKeyRange.bound(plage.lower, borne, plage.lowerOpen, close);
  };

  /** Every record of `plage` in the direction, or its first `nombre`. */
  async function lire(query: IDBKeyRange, nombre?: number): Promise<LueIndex[]> {
    if (enregistrements) {
      const lus = await resultat(enregistrements({ query, count: nombre, direction: sens }));
      return lus.map((e) => ({ cle: e.key as CleListe, fiche: e.value as Fiche }));
    }
    if (sens === 'next') return (await resultat(index.getAll(query, nombre))).map(lue);
    if (nombre === undefined) return (await resultat(index.getAll(query))).map(lue).reverse();
    // Backwards without a direction: a key cursor finds the key `nombre` records down, then the
    // records above it are read forwards. Equal keys at that boundary come in the next page.
    const curseur = await resultat(index.openKeyCursor(query, 'prev'));
    if (!curseur) return [];
    const requete = curseur.request as IDBRequest<IDBCursor | null>;
    curseur.advance(nombre);
    const plusLoin = await resultat(requete);
    if (!plusLoin) return (await resultat(index.getAll(query))).map(lue).reverse();
    const dessus = IDBKeyRange.bound(plusLoin.key, query.upper, true, query.upperOpen);
    const lus = (await resultat(index.getAll(dessus))).map(lue).reverse();
    // Every record from here down to that key shares it: the run is read whole.
    return lus.length > 0 ? lus : (await resultat(index.getAll(IDBKeyRange.only(plusLoin.key)))).map(lue).reverse();
  }

  async function suivante(taille: number): Promise<LueIndex[]> {
    for (;;) {
      const debutRun = borne !== null && !close ? borne : null;
      if (debutRun !== null && deja >= taille) {
        const run = (await lire(IDBKeyRange.only(debutRun))).slice(deja);
        close = true;
        deja = 0;
        if (run.length > 0) return run;
        continue;
      }
      const lus = await lire(reste(), deja + taille);
      const nouvelles = lus.slice(deja);
      if (nouvelles.length === 0) {
        if (lus.length === 0) return [];
        // Only the run already given is left at that key.
        close = true;
        deja = 0;
        continue;
      }
      // The page starts at the last key given: counting from its start covers that run too.
      const derniere = nouvelles[nouvelles.length - 1]!.cle;
      let memes = 0;
      for (let i = lus.length - 1; i >= 0 && memeCle(lus[i]!.cle, derniere); i--) memes++;
      deja = memes;
      borne = derniere;
      close = false;
      return nouvelles;
    }
  }

  return { suivante };
}
