// Each member's contribution totals, kept up to date record by record: the members' list reads a few
// hundred of these rather than every contribution ever recorded.
import { nombreOuZero, texteDe, type ValeursFiche } from '../catalogue';
import { cleNom, nomAffiche } from './noms';

/** Examples and practice records are not anybody's money. */
export function compteDansLesComptes(f: ValeursFiche): boolean {
  return f.est_exemple !== true && f.est_formation !== true;
}

export interface CumulGroupe {
  readonly nombre: number;
  readonly retard: number;
}

/** One member's contributions, summed. Maps, not objects: the keys are texts typed by hand. */
export interface CumulCotisations {
  readonly cle: string;
  readonly nombre: number;
  readonly du: number;
  readonly verse: number;
  readonly retard: number;
  /** Each spelling of the name as shown, with its number of contributions. */
  readonly noms: ReadonlyMap<string, number>;
  readonly groupes: ReadonlyMap<string, CumulGroupe>;
}

/** What one contribution adds to its member's totals; null when it counts for nobody. */
export interface PartCotisation {
  readonly cle: string;
  readonly nom: string;
  readonly groupe: string;
  readonly du: number;
  readonly verse: number;
  readonly retard: number;
}

// Sums kept to the cent: adding then taking away decimal amounts must give back the same figure.
const auCentime = (n: number): number => Math.round(n * 100) / 100;

export function partCotisation(f: ValeursFiche, cles?: Map<string, string>): PartCotisation | null {
  if (!compteDansLesComptes(f)) return null;
  const nom = texteDe(f.nom_membre);
  let cle = cles?.get(nom);
  if (cle === undefined) {
    cle = cleNom(nom);
    cles?.set(nom, cle);
  }
  if (cle === '') return null;
  return {
    cle,
    nom: nomAffiche(nom),
    groupe: texteDe(f.nom_groupe),
    du: nombreOuZero(f.montant_total),
    verse: nombreOuZero(f.montant_verse),
    retard: nombreOuZero(f.reste_a_payer),
  };
}

function compter<V>(table: ReadonlyMap<string, V>, cle: string, suivante: (v: V | undefined) => V | null): Map<string, V> {
  const copie = new Map(table);
  const valeur = suivante(copie.get(cle));
  if (valeur === null) copie.delete(cle);
  else copie.set(cle, valeur);
  return copie;
}

/** The member's totals with one contribution added (sens 1) or taken away (sens -1); null once none is left. */
export function cumulerPart(cumul: CumulCotisations | undefined, part: PartCotisation, sens: 1 | -1): CumulCotisations | null {
  const nombre = (cumul?.nombre ?? 0) + sens;
  if (nombre <= 0) return null;
  const noms = compter(cumul?.noms ?? new Map<string, number>(), part.nom, (n) => ((n ?? 0) + sens > 0 ? (n ?? 0) + sens : null));
  const groupes = part.groupe
    ? compter(cumul?.groupes ?? new Map<string, CumulGroupe>(), part.groupe, (g) => {
        const n = (g?.nombre ?? 0) + sens;
        return n > 0 ? { nombre: n, retard: auCentime((g?.retard ?? 0) + sens * part.retard) } : null;
      })
    : (cumul?.groupes ?? new Map<string, CumulGroupe>());
  return {
    cle: part.cle,
    nombre,
    du: auCentime((cumul?.du ?? 0) + sens * part.du),
    verse: auCentime((cumul?.verse ?? 0) + sens * part.verse),
    retard: auCentime((cumul?.retard ?? 0) + sens * part.retard),
    noms,
    groupes,
  };
}

interface CumulEnCours {
  nombre: number;
  du: number;
  verse: number;
  retard: number;
  noms: Map<string, number>;
  groupes: Map<string, { nombre: number; retard: number }>;
}

/** Every member's totals from the contributions themselves (the figures the running totals must equal). */
export function cumulerCotisations(fiches: readonly ValeursFiche[]): Map<string, CumulCotisations> {
  // Summed in place: 50 000 contributions must not copy a member's maps 50 000 times.
  const enCours = new Map<string, CumulEnCours>();
  const cles = new Map<string, string>();
  for (const f of fiches) {
    const part = partCotisation(f, cles);
    if (!part) continue;
    let c = enCours.get(part.cle);
    if (!c) {
      c = { nombre: 0, du: 0, verse: 0, retard: 0, noms: new Map(), groupes: new Map() };
      enCours.set(part.cle, c);
    }
    c.nombre++;
    c.du = auCentime(c.du + part.du);
    c.verse = auCentime(c.verse + part.verse);
    c.retard = auCentime(c.retard + part.retard);
    c.noms.set(part.nom, (c.noms.get(part.nom) ?? 0) + 1);
    if (part.groupe) {
      const g = c.groupes.get(part.groupe) ?? { nombre: 0, retard: 0 };
      c.groupes.set(part.groupe, { nombre: g.nombre + 1, retard: auCentime(g.retard + part.retard) });
    }
  }
  return new Map([...enCours].map(([cle, c]) => [cle, { cle, ...c }]));
}

const ORDRE_NOMS = new Intl.Collator('fr');

/** The spelling most contributions carry; between equals, the first in alphabetical order. */
export function nomLePlusFrequent(cumul: CumulCotisations): string {
  let choisi = '';
  let n = 0;
  for (const [nom, combien] of cumul.noms) {
    if (combien > n || (combien === n && ORDRE_NOMS.compare(nom, choisi) < 0)) {
      choisi = nom;
      n = combien;
    }
  }
  return choisi;
}

/** Whether two sets of totals say the same thing (the order of their entries aside). */
export function memesCumuls(a: ReadonlyMap<string, CumulCotisations>, b: ReadonlyMap<string, CumulCotisations>): boolean {
  if (a.size !== b.size) return false;
  for (const [cle, x] of a) {
    const y = b.get(cle);
    if (!y || x.nombre !== y.nombre || x.du !== y.du || x.verse !== y.verse || x.retard !== y.retard) return false;
    if (x.noms.size !== y.noms.size || [...x.noms].some(([nom, n]) => y.noms.get(nom) !== n)) return false;
    if (x.groupes.size !== y.groupes.size) return false;
    for (const [groupe, g] of x.groupes) {
      const h = y.groupes.get(groupe);
      if (!h || h.nombre !== g.nombre || h.retard !== g.retard) return false;
    }
  }
  return true;
}
