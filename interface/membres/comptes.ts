// A member's account, computed from the records of the modules: nothing here is stored.
import { estEntreeCaisse, nombreOuZero, texteDe, type ValeursFiche } from '../catalogue';
import { cleNom, nomAffiche, nommeMembre, texteCompare } from './noms';

/** The records read for the accounts, by module id. */
export interface FichesComptes {
  readonly module1: readonly ValeursFiche[];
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
  readonly cotisations: readonly LigneCotisation[];
  readonly levees: readonly LigneLevee[];
  readonly caisse: readonly LigneCaisse[];
  readonly garanties: readonly LigneGarantie[];
  readonly totaux: TotauxCompte;
}

/** Examples and practice records are not anybody's money. */
export function compteDansLesComptes(f: ValeursFiche): boolean {
  return f.est_exemple !== true && f.est_formation !== true;
}

interface Brouillon {
  cle: string;
  nom: string;
  nomFiche: string;
  telephone: string;
  idFiche: string | null;
  groupes: Set<string>;
  cotisations: LigneCotisation[];
  levees: LigneLevee[];
  caisse: LigneCaisse[];
  garantis: { id: string; cle: string; nom: string }[];
}

function brouillon(comptes: Map<string, Brouillon>, cles: Map<string, string>, nom: string): Brouillon | null {
  // Thousands of records carry a few hundred spellings: each spelling is reduced to its key once.
  let cle = cles.get(nom);
  if (cle === undefined) {
    cle = cleNom(nom);
    cles.set(nom, cle);
  }
  if (cle === '') return null;
  let b = comptes.get(cle);
  if (!b) {
    b = { cle, nom: nomAffiche(nom), nomFiche: '', telephone: '', idFiche: null, groupes: new Set(), cotisations: [], levees: [], caisse: [], garantis: [] };
    comptes.set(cle, b);
  }
  return b;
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

/** Every member named in the records, with their figures, sorted by arrears (largest first), then name. */
export function calculerComptes(fiches: FichesComptes): CompteMembre[] {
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

  for (const f of fiches.module1) {
    if (!compteDansLesComptes(f)) continue;
    const b = brouillon(comptes, cles, texteDe(f.nom_membre));
    if (!b) continue;
    const groupe = texteDe(f.nom_groupe);
    if (groupe) b.groupes.add(groupe);
    b.cotisations.push({
      id: texteDe(f.id),
      reference: texteDe(f.numero_recu),
      date: texteDe(f.date_seance),
      groupe,
      tour: texteDe(f.numero_tour),
      du: nombreOuZero(f.montant_total),
      verse: nombreOuZero(f.montant_verse),
      retard: nombreOuZero(f.reste_a_payer),
    });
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
  for (const b of comptes.values()) retards.set(b.cle, somme(b.cotisations, (l) => l.retard));

  const resultat: CompteMembre[] = [];
  for (const b of comptes.values()) {
    const garanties = b.garantis.map((g) => ({ ...g, nom: comptes.get(g.cle)?.nomFiche || g.nom, retard: retards.get(g.cle) ?? 0 }));
    const verse = somme(b.cotisations, (l) => l.verse);
    const recu = somme(b.levees, (l) => l.recu);
    resultat.push({
      cle: b.cle,
      nom: b.nomFiche || b.nom,
      telephone: b.telephone,
      idFiche: b.idFiche,
      groupes: [...b.groupes].sort(ORDRE_NOMS.compare),
      cotisations: b.cotisations,
      levees: b.levees,
      caisse: b.caisse,
      garanties,
      totaux: {
        du: somme(b.cotisations, (l) => l.du),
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
