// Whether each journal entry's content still matches its hash. Where the page can start a worker,
// the hashing runs there, beside the reading of the next page, so that verifying a long journal
// costs little more than reading it and never holds the page's thread.
import { empreinteSha256 } from './empreinte';

/** A batch of entries to check: the hashed text of each and the hash it recorded. */
export interface LotAControler {
  readonly textes: readonly string[];
  readonly hashes: readonly string[];
}

/** Positions, within the batch, of the entries whose content no longer matches their hash. */
export function positionsAlterees({ textes, hashes }: LotAControler): number[] {
  const alterees: number[] = [];
  for (let i = 0; i < textes.length; i++) {
    if (empreinteSha256(textes[i]!) !== hashes[i]) alterees.push(i);
  }
  return alterees;
}

export interface ControleurContenu {
  controler(lot: LotAControler): Promise<number[]>;
  /** Ends what the checker holds (its worker); batches still pending are checked in place. */
  fin(): void;
}

export function controleurSurPlace(): ControleurContenu {
  return { controler: (lot) => Promise.resolve().then(() => positionsAlterees(lot)), fin: () => {} };
}

interface DemandeOuvrier {
  readonly numero: number;
  readonly lot: LotAControler;
}
interface ReponseOuvrier {
  readonly numero: number;
  readonly alterees: number[];
}

/**
 * One worker for one verification. A worker that cannot start or fails hands its batches back to
 * the page's thread: the verdict is the same, only slower.
 */
export function controleurOuvrier(): ControleurContenu {
  const enAttente = new Map<number, { lot: LotAControler; resoudre: (alterees: number[]) => void }>();
  let ouvrier: Worker | null = null;
  let numero = 0;
  const surPlace = () => {
    ouvrier?.terminate();
    ouvrier = null;
    for (const { lot, resoudre } of enAttente.values()) resoudre(positionsAlterees(lot));
    enAttente.clear();
  };
  try {
    ouvrier = new Worker(new URL('./controle-journal.worker.ts', import.meta.url), { type: 'module' });
    ouvrier.onmessage = (e: MessageEvent<ReponseOuvrier>) => {
      const attente = enAttente.get(e.data.numero);
      enAttente.delete(e.data.numero);
      attente?.resoudre(e.data.alterees);
    };
    ouvrier.onerror = surPlace;
  } catch {
    ouvrier = null;
  }
  return {
    controler(lot) {
      if (!ouvrier) return Promise.resolve().then(() => positionsAlterees(lot));
      return new Promise((resoudre) => {
        const demande: DemandeOuvrier = { numero: ++numero, lot };
        enAttente.set(demande.numero, { lot, resoudre });
        ouvrier!.postMessage(demande);
      });
    },
    fin: surPlace,
  };
}

export function nouveauControleur(): ControleurContenu {
  return typeof Worker === 'undefined' ? controleurSurPlace() : controleurOuvrier();
}
