// The money the home screen shows: this week's contributions, the arrears still owed, and the
// payouts ahead or overdue. Examples and practice records are nobody's money and count nowhere here.
import { aujourdhuiIso, etatLevee, joursDeLaSemaine, nombreOuZero, texteDe, validerDate, type ValeursFiche } from '../catalogue';
import { compteDansLesComptes, cumulerCotisations, type CumulCotisations } from '../membres/cumuls';

export interface SommesSemaine {
  readonly du: number;
  readonly verse: number;
  readonly nombre: number;
}

export function sommesSemaine(fiches: readonly ValeursFiche[]): SommesSemaine {
  let du = 0;
  let verse = 0;
  let nombre = 0;
  for (const f of fiches) {
    if (!compteDansLesComptes(f)) continue;
    du += nombreOuZero(f.montant_total);
    verse += nombreOuZero(f.montant_verse);
    nombre++;
  }
  return { du, verse, nombre };
}

export interface Arrieres {
  readonly montant: number;
  /** Members who still owe something. */
  readonly membres: number;
}

export function arrieresDesCumuls(cumuls: Iterable<Pick<CumulCotisations, 'retard'>>): Arrieres {
  let montant = 0;
  let membres = 0;
  for (const c of cumuls) {
    if (c.retard <= 0) continue;
    montant += c.retard;
    membres++;
  }
  // Kept to the cent, as the totals are.
  return { montant: Math.round(montant * 100) / 100, membres };
}

export interface LeveeResumee {
  readonly id: string;
  readonly code: string;
  readonly date: string;
  readonly beneficiaire: string;
  /** What is still to be handed over. */
  readonly reste: number;
}

export interface LeveesAccueil {
  /** Oldest first: the longest wait comes first. */
  readonly enRetard: readonly LeveeResumee[];
  /** The next ones, soonest first. */
  readonly prochaines: readonly LeveeResumee[];
}

export const NB_PROCHAINES_LEVEES = 3;

export function leveesAccueil(fiches: readonly ValeursFiche[], aujourdhui: string, nbProchaines = NB_PROCHAINES_LEVEES): LeveesAccueil {
  const enRetard: [string, LeveeResumee][] = [];
  const prochaines: [string, LeveeResumee][] = [];
  for (const f of fiches) {
    if (!compteDansLesComptes(f)) continue;
    const etat = etatLevee(f, aujourdhui);
    if (etat !== 'en-retard' && etat !== 'a-venir') continue;
    const date = validerDate(f.date_levee);
    const iso = date.valide ? date.iso : '';
    const resume: LeveeResumee = {
      id: texteDe(f.id),
      code: texteDe(f.code_tour),
      date: texteDe(f.date_levee),
      beneficiaire: texteDe(f.beneficiaire),
      reste: nombreOuZero(f.reste_a_payer),
    };
    (etat === 'en-retard' ? enRetard : prochaines).push([iso, resume]);
  }
  const parDate = (a: [string, LeveeResumee], b: [string, LeveeResumee]) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1].code.localeCompare(b[1].code, 'fr'));
  return {
    enRetard: enRetard.sort(parDate).map(([, l]) => l),
    prochaines: prochaines.sort(parDate).slice(0, nbProchaines).map(([, l]) => l),
  };
}

export interface ArgentAccueil {
  readonly semaine: SommesSemaine & { readonly premierJour: string; readonly dernierJour: string };
  readonly arrieres: Arrieres;
  readonly levees: LeveesAccueil;
}

/** The same from records already in memory (a phone's snapshot): every contribution is at hand there. */
export function argentDesFiches(cotisations: readonly ValeursFiche[], levees: readonly ValeursFiche[], maintenant: Date): ArgentAccueil {
  const jours = joursDeLaSemaine(maintenant);
  const semaine = new Set(jours);
  return {
    semaine: { ...sommesSemaine(cotisations.filter((f) => semaine.has(texteDe(f.date_seance)))), premierJour: jours[0]!, dernierJour: jours[6]! },
    arrieres: arrieresDesCumuls(cumulerCotisations(cotisations).values()),
    levees: leveesAccueil(levees, aujourdhuiIso(maintenant)),
  };
}
