// A statement file (CSV) read through the owner's column mapping, remembered per operator.
import { stockageLocal } from '../host/stockage';
import { lireMontant, lirePaiement, type Operateur, type PaiementLu } from './lecture';

export const COLONNES_RELEVE = ['montant', 'telephone', 'reference', 'date', 'nom'] as const;
export type ColonneReleve = (typeof COLONNES_RELEVE)[number];
export const LIBELLES_COLONNES: Readonly<Record<ColonneReleve, string>> = {
  montant: 'Montant',
  telephone: 'Téléphone du payeur',
  reference: 'Référence',
  date: 'Date',
  nom: 'Nom du payeur',
};
/** Column index of each field; -1 for none. */
export type Correspondance = Readonly<Record<ColonneReleve, number>>;

const INDICES: Readonly<Record<ColonneReleve, RegExp>> = {
  montant: /montant|amount|somme|credit|crédit/i,
  telephone: /t[ée]l|phone|msisdn|num[ée]ro|mobile/i,
  reference: /r[ée]f|id|transaction|txn/i,
  date: /date|heure|time/i,
  nom: /nom|name|payeur|exp[ée]diteur|sender/i,
};

/** A first guess from the header line, for the owner to correct. */
export function devinerCorrespondance(entetes: readonly string[]): Correspondance {
  const prises = new Set<number>();
  const choisir = (col: ColonneReleve): number => {
    const i = entetes.findIndex((e, n) => !prises.has(n) && INDICES[col].test(e));
    if (i >= 0) prises.add(i);
    return i;
  };
  // The most specific first: "Date" must not be taken for a reference's "ID".
  const date = choisir('date');
  const montant = choisir('montant');
  const telephone = choisir('telephone');
  const reference = choisir('reference');
  const nom = choisir('nom');
  return { montant, telephone, reference, date, nom };
}

const cle = (operateur: string): string => `kovali-releve-mobile-money:${operateur}`;

export function lireCorrespondance(operateur: string): Correspondance | null {
  try {
    const brut = stockageLocal()?.getItem(cle(operateur));
    const lu = brut ? (JSON.parse(brut) as Record<string, unknown>) : null;
    if (!lu || !COLONNES_RELEVE.every((c) => Number.isInteger(lu[c]))) return null;
    return lu as unknown as Correspondance;
  } catch {
    return null;
  }
}

export function memoriserCorrespondance(operateur: string, c: Correspondance): void {
  try {
    stockageLocal()?.setItem(cle(operateur), JSON.stringify(c));
  } catch {
    // A full or disabled storage only costs the owner mapping the columns again.
  }
}

/** The payments of the statement's lines (the header line left out). */
export function paiementsDuReleve(lignes: readonly (readonly string[])[], c: Correspondance, operateur: Operateur | null): PaiementLu[] {
  const cellule = (ligne: readonly string[], col: ColonneReleve): string => (c[col] >= 0 ? (ligne[c[col]] ?? '').trim() : '');
  return lignes.slice(1).flatMap((ligne) => {
    const montant = lireMontant(cellule(ligne, 'montant').replace(/[^\d\s.,]/g, '').trim());
    const reference = cellule(ligne, 'reference');
    if (montant === null && reference === '') return [];
    const date = lirePaiement(cellule(ligne, 'date'));
    const telephone = cellule(ligne, 'telephone').replace(/\D/g, '');
    return [
      {
        texte: ligne.join(' · '),
        montant: montant === null ? null : Number(montant),
        telephone: telephone === '' ? null : telephone,
        reference: reference === '' ? null : reference,
        date: date.date,
        heure: date.heure,
        nom: cellule(ligne, 'nom') || null,
        operateur,
      },
    ];
  });
}
