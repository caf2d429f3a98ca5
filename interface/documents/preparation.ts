// Turns a module's records into the document input: single-record sheet, list statement, blank sheet.
import { appliquerCalculs, dateDuJour, estChampMontant, formaterMontant, nombreOuZero, texteDe } from '../catalogue';
import type { Champ, ModuleMetier, ValeursFiche } from '../catalogue';
import { LIGNE_ENTETE, alignementEffectif, lirePreferencesOrientation, reglagesParDefaut } from './preferences';
import type { Orientation, ReglagesTableau } from './preferences';
import { estExemple, MARQUE_EXEMPLE } from './noms';
import { VIDE_FICHE, metriquesPage } from './types';
import type { DocumentA4, StructureDocument, TypeDocument } from './types';

export interface ContexteDocument {
  structure: StructureDocument;
  /** The module's table settings as the workspace holds them. */
  reglages?: ReglagesTableau;
  signable?: boolean;
  /** Today by default; tests pin it. */
  dateDocument?: string;
}

export function colonnesDocument(module: ModuleMetier, orientation: Orientation): string[] {
  const { maxColonnes } = metriquesPage(orientation);
  const cles = [...module.colonnes];
  if (orientation === 'landscape') {
    for (const champ of module.champs) {
      if (cles.length >= maxColonnes) break;
      if (champ.type !== 'textarea' && !cles.includes(champ.cle)) cles.push(champ.cle);
    }
  }
  return cles.slice(0, maxColonnes);
}

function montant(valeur: unknown, structure: StructureDocument): string {
  return formaterMontant(valeur, structure.devise || undefined);
}

function referenceDe(fiche: ValeursFiche, cle: string | undefined): string {
  const valeur = cle === undefined ? undefined : fiche[cle];
  if (valeur === undefined || valeur === null) return texteDe(fiche.id).slice(0, 8);
  // Blank counts as empty: a header line "Réf. :" with nothing after it helps nobody.
  return texteDe(valeur).trim();
}

function base(titre: string, orientation: Orientation, ctx: ContexteDocument): Omit<DocumentA4, 'entetes' | 'lignes' | 'alignements'> {
  return {
    titre,
    dateDocument: ctx.dateDocument ?? dateDuJour(),
    structure: ctx.structure,
    orientation,
    signable: ctx.signable ?? true,
  };
}

export function preparerDocument(
  module: ModuleMetier,
  fiches: readonly ValeursFiche[],
  titre: string,
  orientation: Orientation,
  typeDocument: TypeDocument,
  ctx: ContexteDocument,
): DocumentA4 {
  const completes = fiches.map((f) => appliquerCalculs(module, f));
  if (typeDocument === 'fiche' && completes.length === 1) {
    // An example on paper must never pass for a real receipt.
    return ficheUnique(module, completes[0], estExemple(fiches[0]!) ? `${MARQUE_EXEMPLE} — ${titre}` : titre, orientation, ctx);
  }
  const exemples = fiches.filter(estExemple).length;
  return etatListe(module, completes, exemples > 0 ? `${titre} (${exemples} fiche${exemples > 1 ? 's' : ''} ${MARQUE_EXEMPLE})` : titre, orientation, ctx);
}

function ficheUnique(module: ModuleMetier, fiche: ValeursFiche, titre: string, orientation: Orientation, ctx: ContexteDocument): DocumentA4 {
  const paires = module.champs.map((champ): [string, string] => [
    champ.libelle,
    estChampMontant(champ) ? montant(fiche[champ.cle], ctx.structure) : texteDe(fiche[champ.cle]).trim() || VIDE_FICHE,
  ]);
  const reference = referenceDe(fiche, module.colonnes[0]);
  const commun = { ...base(titre, orientation, ctx), ...(reference ? { reference } : {}) };
  if (orientation === 'portrait') {
    return { ...commun, entetes: ['Rubrique', 'Information enregistrée'], lignes: paires, alignements: ['left', 'left'], largeursColonnes: ['34%', '66%'] };
  }
  const n = Math.ceil(paires.length / 2);
  const lignes: string[][] = [];
  for (let i = 0; i < n; i++) lignes.push([...paires[i], ...(paires[i + n] ?? ['', ''])]);
  return {
    ...commun,
    entetes: ['Rubrique', 'Information', 'Rubrique', 'Information'],
    lignes,
    alignements: ['left', 'left', 'left', 'left'],
    largeursColonnes: ['19%', '31%', '19%', '31%'],
  };
}

function etatListe(module: ModuleMetier, fiches: readonly ValeursFiche[], titre: string, orientation: Orientation, ctx: ContexteDocument): DocumentA4 {
  const reglages = ctx.reglages ?? reglagesParDefaut();
  const cles = colonnesDocument(module, orientation);
  const champs = cles.map((cle) => module.champs.find((c) => c.cle === cle));
  const estMontant = champs.map((c) => (c ? estChampMontant(c) : false));
  const alignementsEntetes = cles.map((cle, i) => alignementEffectif(reglages, LIGNE_ENTETE, cle, champs[i]?.type));
  const cellule = (f: ValeursFiche, i: number) => (estMontant[i] ? montant(f[cles[i]], ctx.structure) : texteDe(f[cles[i]]));
  const doc: DocumentA4 = {
    ...base(titre, orientation, ctx),
    entetes: cles.map((cle, i) => (champs[i] as Champ | undefined)?.libelle ?? cle),
    lignes: fiches.map((f) => cles.map((_, i) => cellule(f, i))),
    alignements: alignementsEntetes.map((a) => a.h),
    alignementsEntetes,
    alignementsCellules: fiches.map((f) => cles.map((cle, i) => alignementEffectif(reglages, texteDe(f.id), cle, champs[i]?.type))),
    densiteTableau: reglages.densiteGlobale,
  };
  if (fiches.length >= 2 && estMontant.some(Boolean)) {
    // The label takes the first cell even when that column holds an amount.
    doc.ligneTotaux = cles.map((cle, i) => {
      if (i === 0) return `TOTAL (${fiches.length})`;
      return estMontant[i] ? montant(fiches.reduce((s, f) => s + nombreOuZero(f[cle]), 0), ctx.structure) : '';
    });
  }
  if (fiches.length === 1) {
    const reference = referenceDe(fiches[0], cles[0]);
    if (reference) doc.reference = reference;
  }
  return doc;
}

export function construireFicheVierge(
  module: ModuleMetier,
  structure: StructureDocument,
  orientation?: Orientation,
  dateDocument: string = dateDuJour(),
): DocumentA4 {
  const o = orientation ?? lirePreferencesOrientation().vierge;
  const champs = module.champs.filter((c) => c.type !== 'calcule').slice(0, metriquesPage(o).maxChampsVierge);
  const entetes = ['Repère', ...champs.map((c) => c.libelle), 'Reporté', 'Réf. app'];
  const nbLignes = o === 'portrait' ? 12 : 10;
  return {
    titre: `Fiche de saisie vierge — ${module.nom}`,
    dateDocument,
    structure,
    orientation: o,
    entetes,
    lignes: Array.from({ length: nbLignes }, (_, i) => [String(i + 1), ...champs.map(() => ''), '[ ]', '']),
    alignements: entetes.map(() => 'left'),
    densiteTableau: 'normal',
    signable: false,
  };
}
