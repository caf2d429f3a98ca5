// A store outside React for a screen's state: it applies pure transitions, carries out the effects
// they ask for, and starts and stops named services as the state calls for them (a service runs while
// its key is not null and restarts when the key changes). Views subscribe with useSyncExternalStore.

export interface Transition<Etat, Effet> {
  readonly etat: Etat;
  readonly effets: readonly Effet[];
}

/** A side activity that runs while `cle` gives a key, restarted when the key changes. */
export interface Service<Etat, Magasin> {
  readonly nom: string;
  cle(etat: Etat): string | null;
  /** Starts the service; returns what stops it. */
  lancer(magasin: Magasin, etat: Etat): () => void;
}

interface ServiceLance {
  cle: string | null;
  arreter: (() => void) | null;
}

export abstract class MagasinEtat<Etat, Action, Effet> {
  private courant: Etat;
  private readonly abonnes = new Set<() => void>();
  private readonly lances = new Map<string, ServiceLance>();
  private demarre = false;

  protected constructor(
    initial: Etat,
    private readonly services: readonly Service<Etat, never>[],
  ) {
    this.courant = initial;
  }

  protected abstract transition(etat: Etat, action: Action): Transition<Etat, Effet>;
  protected abstract executer(effet: Effet): void;

  readonly lire = (): Etat => this.courant;

  readonly abonner = (rappel: () => void): (() => void) => {
    this.abonnes.add(rappel);
    return () => {
      this.abonnes.delete(rappel);
    };
  };

  /** Starts the services the current state calls for. */
  demarrer(): void {
    this.demarre = true;
    this.accorderServices();
  }

  /** Stops every service; a later `demarrer` starts them again. */
  arreter(): void {
    this.demarre = false;
    for (const lance of this.lances.values()) lance.arreter?.();
    this.lances.clear();
  }

  envoyer(action: Action): void {
    const { etat, effets } = this.transition(this.courant, action);
    const change = etat !== this.courant;
    this.courant = etat;
    for (const effet of effets) this.executer(effet);
    if (!change) return;
    if (this.demarre) this.accorderServices();
    for (const rappel of [...this.abonnes]) rappel();
  }

  private accorderServices(): void {
    for (const service of this.services as readonly Service<Etat, this>[]) {
      if (!this.demarre) return;
      const cle = service.cle(this.courant);
      const lance = this.lances.get(service.nom);
      if (lance && lance.cle === cle) continue;
      lance?.arreter?.();
      // Recorded before the start: a start that sends an action finds itself already running.
      const nouveau: ServiceLance = { cle, arreter: null };
      this.lances.set(service.nom, nouveau);
      if (cle === null) continue;
      const arreter = service.lancer(this, this.courant);
      // A start whose own action already replaced it (or stopped the store) stops at once.
      if (this.lances.get(service.nom) === nouveau) nouveau.arreter = arreter;
      else arreter();
    }
  }
}
