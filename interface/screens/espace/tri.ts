// Which records the list shows, and in which order: status filter, accent-insensitive search, sort by type.
import {
  champStatut,
  cleDate,
  collationFr,
  comparerDates,
  genreTri,
  nombreOuZero,
  ordre,
  texteDe,
  type CleDate,
  type Champ,
  type ModuleMetier,
  type SensTri,
} from '../../catalogue';
import { CLES_INDEX, type Fiche } from '../../store';
import { siInactif, type Tranche } from './inactif';

export const FILTRE_TOUS = 'TOUS';

export interface CritereListe {
  readonly recherche: string;
  readonly filtre: string;
  readonly triColonne: string | null;
  readonly triSens: SensTri;
}

const HORS_ASCII = /[\u0080-\uffff]/;
const ACCENTS = /[\u0300-\u036f]/g;

function sansAccents(texte: string): string {
  // Plain ASCII has nothing to decompose: skipping it keeps a search over thousands of records fast.
  return HORS_ASCII.test(texte) ? texte.normalize('NFD').replace(ACCENTS, '') : texte;
}

/** Unicode decomposition, combining accents removed, lower case, trimmed. */
export function normaliserTexte(texte: string): string {
  return sansAccents(texte.toLowerCase().trim());
}

const CLES_HORS_RECHERCHE: ReadonlySet<string> = new Set(CLES_INDEX);

/**
 * The searchable texts of one load of records, each computed once: a keystroke then only scans
 * strings. Owned by the list that loaded the records, and dropped with them.
 */
export class TextesRecherche {
  private readonly textes = new WeakMap<Fiche, string>();

  texte(fiche: Fiche): string {
    let texte = this.textes.get(fiche);
    if (texte === undefined) {
      // The same text as normaliserTexte over the joined values, but normalised value by value: the
      // join then gives one flat string, whereas a replace over the whole text leaves pieces that the
      // first search would have to join again for every record. The store's index keys are not data.
      const valeurs: string[] = [];
      for (const cle of Object.keys(fiche)) if (!CLES_HORS_RECHERCHE.has(cle)) valeurs.push(sansAccents(texteDe(fiche[cle]).toLowerCase()));
      texte = valeurs.join(' ').trim();
      this.textes.set(fiche, texte);
    }
    return texte;
  }

  /** Prepares the texts of records at once: a page of a load, as it arrives. */
  preparerTout(fiches: readonly Fiche[]): void {
    for (const f of fiches) this.texte(f);
  }
}

type CleTri = CleDate;

interface CleDeTri {
  readonly lire: (f: Fiche) => CleTri;
  readonly comparer: (a: CleTri, b: CleTri) => number;
}

function cleDeTri(champ: Champ | undefined, cle: string): CleDeTri {
  const genre = genreTri(champ);
  if (genre === 'nombre') return { lire: (f) => nombreOuZero(f[cle]), comparer: (a, b) => (a as number) - (b as number) };
  if (genre === 'date') return { lire: (f) => cleDate(f[cle]), comparer: comparerDates };
  return { lire: (f) => texteDe(f[cle]), comparer: (a, b) => collationFr.compare(a as string, b as string) };
}

/**
 * Whole-number keys sort without a comparison callback: key × n + load rank, packed in one float,
 * orders as the key and then as the load order, and a typed array sorts it natively. Null when a
 * key is not a whole number or the packing would lose precision.
 */
function rangsParEntiers(cles: readonly CleTri[], sens: 1 | -1): number[] | null {
  const n = cles.length;
  const paquets = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const c = cles[i];
    if (typeof c !== 'number' || !Number.isInteger(c) || Math.abs(c) > (Number.MAX_SAFE_INTEGER - n) / n) return null;
    paquets[i] = sens * c * n + i;
  }
  paquets.sort();
  const rangs = new Array<number>(n);
  for (let i = 0; i < n; i++) rangs[i] = ((paquets[i] % n) + n) % n;
  return rangs;
}

/** A stable sort: each key is read once, and equal keys keep their order whatever the direction. */
function trierParCle(fiches: readonly Fiche[], { lire, comparer }: CleDeTri, sens: 1 | -1): Fiche[] {
  const n = fiches.length;
  const cles = new Array<CleTri>(n);
  for (let i = 0; i < n; i++) cles[i] = lire(fiches[i]);
  let rangs = rangsParEntiers(cles, sens);
  if (rangs === null) {
    rangs = new Array<number>(n);
    for (let i = 0; i < n; i++) rangs[i] = i;
    rangs.sort((a, b) => sens * comparer(cles[a], cles[b]) || a - b);
  }
  const triees = new Array<Fiche>(n);
  for (let i = 0; i < n; i++) triees[i] = fiches[rangs[i]];
  return triees;
}

/** Whether `a` comes before `b` in the load order: latest change first, then by id as the store reads them. */
export function avantAuChargement(a: Fiche, b: Fiche): boolean {
  const parDate = ordre(texteDe(b.modifie_le), texteDe(a.modifie_le));
  return parDate < 0 || (parDate === 0 && a.id < b.id);
}

const ordreAuChargement = (a: Fiche, b: Fiche): number => (avantAuChargement(a, b) ? -1 : avantAuChargement(b, a) ? 1 : 0);

/**
 * The order fichesTriees gives a list loaded in the load order, as a comparison: the sort key, then
 * the load order (the sort keeps it between equal keys, whatever the direction).
 */
export function comparateurListe(module: ModuleMetier, tri: Pick<CritereListe, 'triColonne' | 'triSens'>): (a: Fiche, b: Fiche) => number {
  const cle = tri.triColonne;
  if (!cle) return ordreAuChargement;
  const { lire, comparer } = cleDeTri(
    module.champs.find((c) => c.cle === cle),
    cle,
  );
  const sens = tri.triSens === 'desc' ? -1 : 1;
  return (a, b) => sens * comparer(lire(a), lire(b)) || ordreAuChargement(a, b);
}

/** The loaded records in list order; without a sort column, the load order itself. */
export function fichesTriees(module: ModuleMetier, fiches: readonly Fiche[], tri: Pick<CritereListe, 'triColonne' | 'triSens'>): readonly Fiche[] {
  const cle = tri.triColonne;
  if (!cle) return fiches;
  const champ = module.champs.find((c) => c.cle === cle);
  return trierParCle(fiches, cleDeTri(champ, cle), tri.triSens === 'desc' ? -1 : 1);
}

/**
 * The records of a list that pass the status filter and the search, in the list's order. Filtering
 * keeps the order, so a keystroke filters the sorted list instead of sorting again.
 */
export function fichesFiltrees(
  module: ModuleMetier,
  triees: readonly Fiche[],
  critere: Pick<CritereListe, 'recherche' | 'filtre'>,
  textes: TextesRecherche,
): readonly Fiche[] {
  const garder = filtreListe(module, critere, textes);
  return garder === null ? triees : triees.filter(garder);
}

/** Whether a record passes the status filter and the search; null when both keep everything. */
export function filtreListe(
  module: ModuleMetier,
  critere: Pick<CritereListe, 'recherche' | 'filtre'>,
  textes: TextesRecherche,
): ((fiche: Fiche) => boolean) | null {
  const statut = champStatut(module);
  const cleStatut = statut && critere.filtre !== FILTRE_TOUS ? statut.cle : null;
  const cherche = normaliserTexte(critere.recherche);
  if (cleStatut === null && cherche === '') return null;
  return (f) => (cleStatut === null || texteDe(f[cleStatut]) === critere.filtre) && (cherche === '' || textes.texte(f).includes(cherche));
}

// Between two records' texts in a joined block: a search never holds it, so no match spans two records.
const SEPARATEUR = '\u0000';
// Records per joined block: a block is built in well under a frame, so building them never holds the page.
const TAILLE_BLOC = 1000;

/** A run of the sorted list, with its records' texts joined once, when first needed. */
class BlocRecherche {
  private joint: string | null = null;
  /** Where each record's text starts in `joint`. */
  private debuts = new Int32Array(0);

  constructor(readonly fiches: readonly Fiche[]) {}

  pret(): boolean {
    return this.joint !== null;
  }

  textes(textes: TextesRecherche): { readonly joint: string; readonly debuts: Int32Array } {
    if (this.joint === null) {
      const n = this.fiches.length;
      const parties = new Array<string>(n);
      const debuts = new Int32Array(n);
      let position = 0;
      for (let i = 0; i < n; i++) {
        const texte = textes.texte(this.fiches[i]!);
        parties[i] = texte;
        debuts[i] = position;
        position += texte.length + SEPARATEUR.length;
      }
      this.joint = parties.join(SEPARATEUR);
      this.debuts = debuts;
    }
    return { joint: this.joint, debuts: this.debuts };
  }
}

/** The first place in `fiches` (in `comparer`'s order) whose record comes after `fiche`. */
function placeApres(fiches: readonly Fiche[], fiche: Fiche, comparer: (a: Fiche, b: Fiche) => number): number {
  let bas = 0;
  let haut = fiches.length;
  while (bas < haut) {
    const milieu = (bas + haut) >> 1;
    if (comparer(fiche, fiches[milieu]!) < 0) haut = milieu;
    else bas = milieu + 1;
  }
  return bas;
}

/**
 * The searchable texts of a sorted list joined in blocks, each built once (in idle time, or at the
 * first search that needs it): a keystroke is then one scan of each block by the engine, each match
 * giving its record by a binary search over the texts' starts, instead of one lookup and one scan
 * per record. A few records changed give a new index that shares every block they left alone.
 */
export class IndexRecherche {
  readonly triees: readonly Fiche[];
  private readonly blocs: readonly BlocRecherche[];

  constructor(
    triees: readonly Fiche[],
    private readonly textes: TextesRecherche,
    blocs?: readonly BlocRecherche[],
  ) {
    this.triees = triees;
    if (blocs) {
      this.blocs = blocs;
      return;
    }
    const coupes: BlocRecherche[] = [];
    for (let debut = 0; debut < triees.length; debut += TAILLE_BLOC) coupes.push(new BlocRecherche(triees.slice(debut, debut + TAILLE_BLOC)));
    this.blocs = coupes;
  }

  /**
   * The same list without `retirees` and with `ajoutees` at their places in `comparer`'s order (the
   * list's own order): only the blocks they touch are joined again.
   */
  avecChangements(retirees: ReadonlySet<Fiche>, ajoutees: readonly Fiche[], comparer: (a: Fiche, b: Fiche) => number): IndexRecherche {
    const blocs: BlocRecherche[] = [];
    for (const b of this.blocs) {
      if (!b.fiches.some((f) => retirees.has(f))) blocs.push(b);
      else {
        const gardees = b.fiches.filter((f) => !retirees.has(f));
        if (gardees.length > 0) blocs.push(new BlocRecherche(gardees));
      }
    }
    for (const f of ajoutees) {
      const i = blocs.findIndex((b) => comparer(f, b.fiches[b.fiches.length - 1]!) < 0);
      const place = i < 0 ? blocs.length - 1 : i;
      const fiches = place < 0 ? [] : [...blocs[place]!.fiches];
      fiches.splice(placeApres(fiches, f, comparer), 0, f);
      const nouveaux = fiches.length > 2 * TAILLE_BLOC ? [fiches.slice(0, TAILLE_BLOC), fiches.slice(TAILLE_BLOC)] : [fiches];
      blocs.splice(Math.max(place, 0), place < 0 ? 0 : 1, ...nouveaux.map((n) => new BlocRecherche(n)));
    }
    return new IndexRecherche(
      blocs.flatMap((b) => b.fiches),
      this.textes,
      blocs,
    );
  }

  /** Builds the blocks not built yet in idle time, so that the first keystroke finds them ready. Returns the cancellation. */
  preparer(): () => void {
    const aFaire = this.blocs.filter((b) => !b.pret());
    let b = 0;
    let annuler = () => {};
    const tranche: Tranche = (tempsRestant) => {
      do aFaire[b++]!.textes(this.textes);
      while (b < aFaire.length && tempsRestant() > 1);
      if (b < aFaire.length) annuler = siInactif(tranche);
    };
    if (aFaire.length > 0) annuler = siInactif(tranche);
    return () => annuler();
  }

  /** The records whose text contains `cherche` (already normalised), in the list's order. */
  chercher(cherche: string): Fiche[] {
    if (cherche.includes(SEPARATEUR)) return this.triees.filter((f) => this.textes.texte(f).includes(cherche));
    const trouvees: Fiche[] = [];
    for (const bloc of this.blocs) {
      const { joint, debuts } = bloc.textes(this.textes);
      const dernier = debuts.length - 1;
      let bas = 0;
      let position = joint.indexOf(cherche);
      while (position !== -1) {
        // The last record starting at or before the match: matches come in order, so the search
        // starts from the previous one.
        let haut = dernier;
        while (bas < haut) {
          const milieu = (bas + haut + 1) >> 1;
          if (debuts[milieu]! <= position) bas = milieu;
          else haut = milieu - 1;
        }
        trouvees.push(bloc.fiches[bas]!);
        if (bas === dernier) break;
        position = joint.indexOf(cherche, debuts[bas + 1]!);
      }
    }
    return trouvees;
  }
}

/** As fichesFiltrees, over a list whose search index is built: the search is one scan of it. */
export function filtrerAvecIndex(module: ModuleMetier, index: IndexRecherche, critere: Pick<CritereListe, 'recherche' | 'filtre'>): readonly Fiche[] {
  const cherche = normaliserTexte(critere.recherche);
  const cherchees = cherche === '' ? index.triees : index.chercher(cherche);
  const statut = champStatut(module);
  if (!statut || critere.filtre === FILTRE_TOUS) return cherchees;
  return cherchees.filter((f) => texteDe(f[statut.cle]) === critere.filtre);
}

/** The listed records: filtered, searched, then sorted; equal records keep their load order. */
export function fichesListees(module: ModuleMetier, fiches: readonly Fiche[], critere: CritereListe, textes = new TextesRecherche()): Fiche[] {
  return [...fichesFiltrees(module, fichesTriees(module, fiches, critere), critere, textes)];
}

/** Clicking the sorted column reverses it; another column sorts ascending. */
export function basculerTri(critere: CritereListe, colonne: string): Pick<CritereListe, 'triColonne' | 'triSens'> {
  if (critere.triColonne === colonne) return { triColonne: colonne, triSens: critere.triSens === 'asc' ? 'desc' : 'asc' };
  return { triColonne: colonne, triSens: 'asc' };
}

const cleModification: CleDeTri = { lire: (f) => texteDe(f.modifie_le), comparer: ordre };

/** Loaded records, most recently changed first. */
export function ordreDeChargement(fiches: readonly Fiche[]): Fiche[] {
  return trierParCle(fiches, cleModification, -1);
}
