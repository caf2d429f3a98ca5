// A member's account, computed from the records of the modules and the running contribution totals.
import { estEntreeCaisse, nombreOuZero, texteDe, type ValeursFiche } from '../catalogue';
import { compteDansLesComptes, cumulerCotisations, nomLePlusFrequent, partCotisation, type CumulCotisations } from './cumuls';
import { cleNom, nomAffiche, nommeMembre, texteCompare } from './noms';

/** The records read for the accounts, by module id. */
export interface FichesComptes {
  readonly module1: readonly ValeursFiche[];
  readonly module3: readonly ValeursFiche[];
  readonly module4: readonly ValeursFiche[];
  readonly module5: readonly ValeursFiche[];
}

/** What the accounts are computed from: module1 as each member's totals, its lines when they are read. */
export interface SourcesComptes {
  readonly cotisations: ReadonlyMap<string, CumulCotisations>;
  /** The contributions themselves, once read: the lines behind each member's totals. */
  readonly lignesCotisations: readonly ValeursFiche[] | null;
  readonly module3: readonly ValeursFiche[];
  readonly module4: readonly ValeursFiche[];
  readonly module5: readonly ValeursFiche[];
}

export interface LigneCotisation {
  readonly id: string;
  readonly reference: string;
  readonly date: string;
  readonly groupe: string;
  readonly tour: string;
  readonly du: number;
  readonly verse: number;
  readonly retard: number;
}

export interface LigneLevee {
  readonly id: string;
  readonly reference: string;
  readonly date: string;
  readonly groupe: string;
  readonly cagnotte: number;
  readonly recu: number;
  readonly aRemettre: number;
  readonly statut: string;
}

export interface LigneCaisse {
  readonly id: string;
  readonly reference: string;
  readonly date: string;
  readonly type: string;
  readonly libelle: string;
  readonly montant: number;
  readonly entree: boolean;
}

/** A member the guarantor stands for, with that member's arrears. */
export interface LigneGarantie {
  readonly id: string;
  readonly cle: string;
  readonly nom: string;
  readonly retard: number;
}

export interface TotauxCompte {
  readonly du: number;
  readonly verse: number;
  readonly retard: number;
  readonly recu: number;
  readonly aRemettre: number;
  /** Pots received minus contributions paid. */
  readonly net: number;
  readonly exposition: number;
}

export interface CompteMembre {
  readonly cle: string;
  readonly nom: string;
  /** From the member's own card in the directory, empty when there is none. */
  readonly telephone: string;
  readonly idFiche: string | null;
  readonly groupes: readonly string[];
  /** Groups in which the member owes contributions. */
  readonly groupesEnRetard: readonly string[];
  /** Null until the contributions themselves are read (the totals come first). */
  readonly cotisations: readonly LigneCotisation[] | null;
  readonly levees: readonly LigneLevee[];
  readonly caisse: readonly LigneCaisse[];
  readonly garanties: readonly LigneGarantie[];
  readonly totaux: TotauxCompte;
}

/** An account with its contribution lines read. */
export type CompteDetaille = CompteMembre & { readonly cotisations: readonly LigneCotisation[] };

export const estDetaille = (compte: CompteMembre): compte is CompteDetaille => compte.cotisations !== null;

interface Brouillon {
  cle: string;
  nom: string;
  nomFiche: string;
  telephone: string;
  idFiche: string | null;
  groupes: Set<string>;
  cotisations: CumulCotisations | null;
  lignes: LigneCotisation[];
  levees: LigneLevee[];
  caisse: LigneCaisse[];
  garantis: { id: string; cle: string; nom: string }[];
}

function brouillonDeCle(comptes: Map<string, Brouillon>, cle: string, nom: string): Brouillon {
  let b = comptes.get(cle);
  if (!b) {
    b = { cle, nom, nomFiche: '', telephone: '', idFiche: null, groupes: new Set(), cotisations: null, lignes: [], levees: [], caisse: [], garantis: [] };
    comptes.set(cle, b);
  }
  return b;
}

function brouillon(comptes: Map<string, Brouillon>, cles: Map<string, string>, nom: string): Brouillon | null {
  // Thousands of records carry a few hundred spellings: each spelling is reduced to its key once.
  let cle = cles.get(nom);
  if (cle === undefined) {
    cle = cleNom(nom);
    cles.set(nom, cle);
  }
  return cle === '' ? null : brouillonDeCle(comptes, cle, nomAffiche(nom));
}

// One collator for every comparison: localeCompare with a locale builds one per call.
const ORDRE_NOMS = new Intl.Collator('fr');

const somme = <T>(lignes: readonly T[], valeur: (l: T) => number): number => lignes.reduce((t, l) => t + valeur(l), 0);

const MOT = /[\p{L}\p{N}]+/gu;
const LETTRE_OU_CHIFFRE = /^[\p{L}\p{N}]/u;

interface IndexNoms {
  /** Keys by their first word: a label is looked up word by word, never member by member. */
  readonly parPremierMot: Map<string, string[]>;
  /** Keys that do not start with a letter or a digit (rare): checked against every label. */
  readonly autres: string[];
}

function indexNoms(comptes: ReadonlyMap<string, Brouillon>): IndexNoms {
  const parPremierMot = new Map<string, string[]>();
  const autres: string[] = [];
  for (const cle of comptes.keys()) {
    const premier = LETTRE_OU_CHIFFRE.test(cle) ? /^[\p{L}\p{N}]+/u.exec(cle)![0] : null;
    if (premier === null) {
      autres.push(cle);
      continue;
    }
    const liste = parPremierMot.get(premier);
    if (liste) liste.push(cle);
    else parPremierMot.set(premier, [cle]);
  }
  return { parPremierMot, autres };
}

const finDeMot = (texte: string, position: number): boolean => position >= texte.length || !LETTRE_OU_CHIFFRE.test(texte.slice(position, position + 2));

/** The members a compared label names as whole words (see nommeMembre), each once. */
function membresNommes(texte: string, index: IndexNoms): string[] {
  const nommes = new Set<string>();
  for (const mot of texte.matchAll(MOT)) {
    for (const cle of index.parPremierMot.get(mot[0]) ?? []) {
      if (texte.startsWith(cle, mot.index) && finDeMot(texte, mot.index + cle.length)) nommes.add(cle);
    }
  }
  for (const cle of index.autres) if (nommeMembre(texte, cle)) nommes.add(cle);
  return [...nommes];
}

/** Every member named in the records, with their figures and lines, sorted by arrears (largest first), then name. */
export function calculerComptes(fiches: FichesComptes): CompteDetaille[] {
  // Every account has its lines here: the filter only tells the type so.
  return comptesDe({ ...fiches, cotisations: cumulerCotisations(fiches.module1), lignesCotisations: fiches.module1 }).filter(estDetaille);
}

/** The same from running totals: the lines of module1 only when `lignesCotisations` holds them. */
export function comptesDe(fiches: SourcesComptes): CompteMembre[] {
  const comptes = new Map<string, Brouillon>();
  const cles = new Map<string, string>();

  for (const f of fiches.module4) {
    if (!compteDansLesComptes(f)) continue;
    const b = brouillon(comptes, cles, texteDe(f.nom_complet));
    if (!b) continue;
    if (b.idFiche === null) {
      b.idFiche = texteDe(f.id);
      b.nomFiche = nomAffiche(texteDe(f.nom_complet));
      b.telephone = texteDe(f.telephone).trim();
    }
    const garant = brouillon(comptes, cles, texteDe(f.nom_garant));
    if (garant && garant.cle !== b.cle) garant.garantis.push({ id: texteDe(f.id), cle: b.cle, nom: b.nom });
  }

  for (const cumul of fiches.cotisations.values()) {
    const b = brouillonDeCle(comptes, cumul.cle, nomLePlusFrequent(cumul));
    b.cotisations = cumul;
    for (const groupe of cumul.groupes.keys()) b.groupes.add(groupe);
  }
  if (fiches.lignesCotisations) {
    for (const f of fiches.lignesCotisations) {
      const part = partCotisation(f, cles);
      if (!part) continue;
      brouillonDeCle(comptes, part.cle, part.nom).lignes.push({
        id: texteDe(f.id),
        reference: texteDe(f.numero_recu),
        date: texteDe(f.date_seance),
        groupe: part.groupe,
        tour: texteDe(f.numero_tour),
        du: part.du,
        verse: part.verse,
        retard: part.retard,
      });
    }
  }

  for (const f of fiches.module3) {
    if (!compteDansLesComptes(f)) continue;
    const b = brouillon(comptes, cles, texteDe(f.beneficiaire));
    if (!b) continue;
    const groupe = texteDe(f.nom_groupe);
    if (groupe) b.groupes.add(groupe);
    b.levees.push({
      id: texteDe(f.id),
      reference: texteDe(f.code_tour),
      date: texteDe(f.date_levee),
      groupe,
      cagnotte: nombreOuZero(f.montant_total),
      recu: nombreOuZero(f.montant_verse),
      aRemettre: nombreOuZero(f.reste_a_payer),
      statut: texteDe(f.statut),
    });
  }

  // A label names a member only once the whole list of members is known.
  const index = indexNoms(comptes);
  for (const f of fiches.module5) {
    if (!compteDansLesComptes(f)) continue;
    const libelle = texteDe(f.libelle_operation);
    const nommes = membresNommes(texteCompare(libelle), index);
    if (nommes.length === 0) continue;
    const ligne: LigneCaisse = {
      id: texteDe(f.id),
      reference: texteDe(f.numero_piece),
      date: texteDe(f.date_operation),
      type: texteDe(f.type_operation),
      libelle,
      montant: nombreOuZero(f.montant),
      entree: estEntreeCaisse(f),
    };
    for (const cle of nommes) comptes.get(cle)!.caisse.push(ligne);
  }

  const retards = new Map<string, number>();
  for (const b of comptes.values()) retards.set(b.cle, b.cotisations?.retard ?? 0);

  const resultat: CompteMembre[] = [];
  for (const b of comptes.values()) {
    // Named only as somebody's guarantor: no card, no money of their own, no account.
    if (b.idFiche === null && b.cotisations === null && b.lignes.length === 0 && b.levees.length === 0 && b.caisse.length === 0) continue;
    const garanties = b.garantis.map((g) => ({ ...g, nom: comptes.get(g.cle)?.nomFiche || g.nom, retard: retards.get(g.cle) ?? 0 }));
    const verse = b.cotisations?.verse ?? 0;
    const recu = somme(b.levees, (l) => l.recu);
    const enRetard = [...(b.cotisations?.groupes ?? [])].filter(([, g]) => g.retard > 0).map(([groupe]) => groupe);
    resultat.push({
      cle: b.cle,
      nom: b.nomFiche || b.nom,
      telephone: b.telephone,
      idFiche: b.idFiche,
      groupes: [...b.groupes].sort(ORDRE_NOMS.compare),
      groupesEnRetard: enRetard.sort(ORDRE_NOMS.compare),
      cotisations: fiches.lignesCotisations ? b.lignes : null,
      levees: b.levees,
      caisse: b.caisse,
      garanties,
      totaux: {
        du: b.cotisations?.du ?? 0,
        verse,
        retard: retards.get(b.cle) ?? 0,
        recu,
        aRemettre: somme(b.levees, (l) => l.aRemettre),
        net: recu - verse,
        exposition: somme(garanties, (g) => g.retard),
      },
    });
  }
  return resultat.sort((a, b) => b.totaux.retard - a.totaux.retard || ORDRE_NOMS.compare(a.nom, b.nom));
}

/** The members whose name contains the search, compared without case, accents or repeated spaces. */
export function filtrerComptes(comptes: readonly CompteMembre[], recherche: string): readonly CompteMembre[] {
  const cle = texteCompare(recherche);
  return cle === '' ? comptes : comptes.filter((c) => c.cle.includes(cle) || texteCompare(c.nom).includes(cle));
}

export const enRetard = (comptes: readonly CompteMembre[]): CompteMembre[] => comptes.filter((c) => c.totaux.retard > 0);
