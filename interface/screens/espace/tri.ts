// Which records the list shows, and in which order: status filter, accent-insensitive search, sort by type.
import { champStatut, estChampMontant, nombreOuZero, texteDe, type Champ, type ModuleMetier, type SensTri } from '../../catalogue';
import type { Fiche } from '../../store';

export const FILTRE_TOUS = 'TOUS';

export interface CritereListe {
  readonly recherche: string;
  readonly filtre: string;
  readonly triColonne: string | null;
  readonly triSens: SensTri;
}

/** Unicode decomposition, combining accents removed, lower case, trimmed. */
export function normaliserTexte(texte: string): string {
  // Plain ASCII has nothing to decompose: skipping it keeps a search over thousands of records fast.
  const minuscule = texte.toLowerCase().trim();
  return /[\u0080-\uffff]/.test(minuscule) ? minuscule.normalize('NFD').replace(/[\u0300-\u036f]/g, '') : minuscule;
}

// A record's searchable text is computed once per stored object: a keystroke then only scans strings.
const textesRecherche = new WeakMap<object, string>();

function texteRechercheDe(fiche: Fiche): string {
  let texte = textesRecherche.get(fiche);
  if (texte === undefined) {
    texte = normaliserTexte(Object.values(fiche).map(texteDe).join(' '));
    textesRecherche.set(fiche, texte);
  }
  return texte;
}

/**
 * Prepares the searchable texts of freshly loaded records in small slices between frames, so that
 * the first keystroke finds them ready. Returns the cancellation.
 */
export function preparerRecherche(fiches: readonly Fiche[], tranche = 500): () => void {
  let i = 0;
  let minuterie: ReturnType<typeof setTimeout> | undefined;
  const suite = () => {
    const fin = Math.min(fiches.length, i + tranche);
    for (; i < fin; i++) texteRechercheDe(fiches[i]);
    if (i < fiches.length) minuterie = setTimeout(suite, 0);
  };
  minuterie = setTimeout(suite, 0);
  return () => clearTimeout(minuterie);
}

/** JJ/MM/AAAA compares as AAAA-MM-JJ; anything else as it is. */
function cleDate(valeur: unknown): string {
  const t = texteDe(valeur);
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(t.trim());
  return m ? `${m[3]}-${m[2]}-${m[1]}` : t;
}

const collationFr = new Intl.Collator('fr');

type CleTri = number | string;

/** Each record's sort key is computed once per sort, not once per comparison. */
function cleDeTri(champ: Champ | undefined, cle: string): { lire: (f: Fiche) => CleTri; comparer: (a: CleTri, b: CleTri) => number } {
  const ordre = (a: CleTri, b: CleTri) => (a < b ? -1 : a > b ? 1 : 0);
  if (champ && (estChampMontant(champ) || champ.type === 'entier'))
    return { lire: (f) => nombreOuZero(f[cle]), comparer: (a, b) => (a as number) - (b as number) };
  if (champ?.type === 'date') return { lire: (f) => cleDate(f[cle]), comparer: ordre };
  return { lire: (f) => texteDe(f[cle]), comparer: (a, b) => collationFr.compare(a as string, b as string) };
}

/** The listed records: filtered, searched, then sorted; equal records keep their load order. */
export function fichesListees(module: ModuleMetier, fiches: readonly Fiche[], critere: CritereListe): Fiche[] {
  let resultat: Fiche[] = [...fiches];
  const statut = champStatut(module);
  if (statut && critere.filtre !== FILTRE_TOUS) resultat = resultat.filter((f) => texteDe(f[statut.cle]) === critere.filtre);
  const cherche = normaliserTexte(critere.recherche);
  if (cherche !== '') resultat = resultat.filter((f) => texteRechercheDe(f).includes(cherche));
  if (critere.triColonne) {
    const cle = critere.triColonne;
    const { lire, comparer } = cleDeTri(
      module.champs.find((c) => c.cle === cle),
      cle,
    );
    const sens = critere.triSens === 'desc' ? -1 : 1;
    // Equal keys keep the load order: the sort is stable and "desc" only reverses the comparison.
    const decorees = resultat.map((fiche) => ({ fiche, cle: lire(fiche) }));
    decorees.sort((a, b) => sens * comparer(a.cle, b.cle));
    resultat = decorees.map((d) => d.fiche);
  }
  return resultat;
}

/** Clicking the sorted column reverses it; another column sorts ascending. */
export function basculerTri(critere: CritereListe, colonne: string): Pick<CritereListe, 'triColonne' | 'triSens'> {
  if (critere.triColonne === colonne) return { triColonne: colonne, triSens: critere.triSens === 'asc' ? 'desc' : 'asc' };
  return { triColonne: colonne, triSens: 'asc' };
}

/** Loaded records, most recently changed first. */
export function ordreDeChargement(fiches: readonly Fiche[]): Fiche[] {
  return [...fiches].sort((a, b) => {
    const x = texteDe(a.modifie_le);
    const y = texteDe(b.modifie_le);
    return x < y ? 1 : x > y ? -1 : 0;
  });
}
