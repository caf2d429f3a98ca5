// A state held outside React: screens subscribe to it, tests drive it directly.
export class EtatObservable<T> {
  private abonnes = new Set<() => void>();
  constructor(private etat: T) {}

  readonly lire = (): T => this.etat;

  readonly abonner = (rappel: () => void): (() => void) => {
    this.abonnes.add(rappel);
    return () => this.abonnes.delete(rappel);
  };

  protected changer(changement: Partial<T>): void {
    this.etat = { ...this.etat, ...changement };
    for (const rappel of this.abonnes) rappel();
  }
}
