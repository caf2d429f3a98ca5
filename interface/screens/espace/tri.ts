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
  return texte.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().trim();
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

/** JJ/MM/AAAA compares as AAAA-MM-JJ; anything else as it is. */
function cleDate(valeur: unknown): string {
  const t = texteDe(valeur);
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(t.trim());
  return m ? `${m[3]}-${m[2]}-${m[1]}` : t;
}

const collationFr = new Intl.Collator('fr');

type Comparateur = (a: Fiche, b: Fiche) => number;

function comparateurDe(champ: Champ | undefined, cle: string): Comparateur {
  if (champ && (estChampMontant(champ) || champ.type === 'entier'))
    return (a, b) => nombreOuZero(a[cle]) - nombreOuZero(b[cle]);
  if (champ?.type === 'date') {
    return (a, b) => {
      const x = cleDate(a[cle]);
      const y = cleDate(b[cle]);
      return x < y ? -1 : x > y ? 1 : 0;
    };
  }
  return (a, b) => collationFr.compare(texteDe(a[cle]), texteDe(b[cle]));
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
    const comparer = comparateurDe(
      module.champs.find((c) => c.cle === cle),
      cle,
    );
    const sens = critere.triSens === 'desc' ? -1 : 1;
    resultat.sort((a, b) => sens * comparer(a, b));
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
