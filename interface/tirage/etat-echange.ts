// The swap of two turns: asked from the selection, confirmed by name and date, written as one act.
import type { Fiche, ResultatStore, LotEnregistre } from '../store';
import { refusEchange } from './ecriture';
import { EtatObservable } from './observable';

export interface EtatEchange {
  readonly tours: readonly [Fiche, Fiche] | null;
  readonly enCours: boolean;
  readonly formation: boolean;
}

const texte = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The confirmation's sentence: both members and both dates, so nobody swaps the wrong pair. */
export function questionEchange([a, b]: readonly [Fiche, Fiche]): string {
  return `Échanger le ${texte(a.code_tour)} de ${texte(a.beneficiaire)} (levée du ${texte(a.date_levee)}) avec le ${texte(b.code_tour)} de ${texte(b.beneficiaire)} (levée du ${texte(b.date_levee)}) ? ${texte(b.beneficiaire)} lèvera le ${texte(a.date_levee)} et ${texte(a.beneficiaire)} le ${texte(b.date_levee)}.`;
}
export const messageEchangeFait = ([a, b]: readonly [Fiche, Fiche]): string =>
  `Tours échangés : ${texte(b.beneficiaire)} lève le ${texte(a.date_levee)}, ${texte(a.beneficiaire)} le ${texte(b.date_levee)}.`;

export class EchangeTours extends EtatObservable<EtatEchange> {
  constructor(private readonly ecrire: (a: Fiche, b: Fiche, formation: boolean) => Promise<ResultatStore<LotEnregistre>>) {
    super({ tours: null, enCours: false, formation: false });
  }

  /** The refusal to show, or null when the confirmation is now open. */
  demander(selection: readonly Fiche[], formation: boolean): string | null {
    const refus = refusEchange(selection);
    if (refus === null) this.changer({ tours: [selection[0]!, selection[1]!], formation });
    return refus;
  }

  annuler(): void {
    this.changer({ tours: null, enCours: false });
  }

  /** The message for the workspace's line; the confirmation closes either way. */
  async confirmer(): Promise<{ ok: boolean; message: string }> {
    const { tours, enCours, formation } = this.lire();
    if (!tours || enCours) return { ok: false, message: '' };
    this.changer({ enCours: true });
    const r = await this.ecrire(tours[0], tours[1], formation);
    this.annuler();
    return r.ok ? { ok: true, message: messageEchangeFait(tours) } : { ok: false, message: r.message };
  }
}
