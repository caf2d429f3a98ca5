// Inactivity and background lock. Also used on a collaborator's phone with its shorter limit.
import { LIMITE_INACTIVITE_MS, PERIODE_VERIFICATION_INACTIVITE_MS } from './session';

export type CauseExpiration = 'inactivite' | 'arriere-plan';

export interface OptionsVeille {
  surExpiration: (cause: CauseExpiration) => void;
  limiteMs?: number;
  periodeMs?: number;
  maintenant?: () => number;
}

export class VeilleInactivite {
  private derniereActivite = 0;
  private masqueDepuis: number | null = null;
  private minuterie: ReturnType<typeof setInterval> | null = null;
  private readonly limiteMs: number;
  private readonly periodeMs: number;
  private readonly maintenant: () => number;

  constructor(private readonly options: OptionsVeille) {
    this.limiteMs = options.limiteMs ?? LIMITE_INACTIVITE_MS;
    this.periodeMs = options.periodeMs ?? PERIODE_VERIFICATION_INACTIVITE_MS;
    this.maintenant = options.maintenant ?? Date.now;
  }

  get active(): boolean {
    return this.minuterie !== null;
  }

  /** At each unlock: the count starts again from now. */
  demarrer(): void {
    this.arreter();
    this.derniereActivite = this.maintenant();
    this.masqueDepuis = null;
    this.minuterie = setInterval(() => this.verifier(), this.periodeMs);
  }

  arreter(): void {
    if (this.minuterie !== null) clearInterval(this.minuterie);
    this.minuterie = null;
    this.masqueDepuis = null;
  }

  activite(): void {
    if (this.active) this.derniereActivite = this.maintenant();
  }

  verifier(): void {
    if (this.active && this.maintenant() - this.derniereActivite >= this.limiteMs) this.expirer('inactivite');
  }

  masque(): void {
    if (this.active) this.masqueDepuis = this.maintenant();
  }

  visible(): void {
    if (!this.active) return;
    const depuis = this.masqueDepuis;
    if (depuis !== null && this.maintenant() - depuis >= this.limiteMs) this.expirer('arriere-plan');
    else this.masqueDepuis = null;
  }

  private expirer(cause: CauseExpiration): void {
    // Whichever check fires first locks; the other finds the watch stopped.
    this.arreter();
    this.options.surExpiration(cause);
  }
}

/** Presses (not mere pointer moves) count as activity; visibility changes feed the background check. */
export function brancherVeille(veille: VeilleInactivite, doc: Document = document): () => void {
  const activite = () => veille.activite();
  const visibilite = () => (doc.visibilityState === 'hidden' ? veille.masque() : veille.visible());
  doc.addEventListener('pointerdown', activite, true);
  doc.addEventListener('keydown', activite, true);
  doc.addEventListener('visibilitychange', visibilite);
  return () => {
    doc.removeEventListener('pointerdown', activite, true);
    doc.removeEventListener('keydown', activite, true);
    doc.removeEventListener('visibilitychange', visibilite);
  };
}
