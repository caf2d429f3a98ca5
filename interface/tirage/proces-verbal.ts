// The minutes of a draw: everything needed to recompute the order by hand, and the signatures.
import { formaterMontant } from '../catalogue';
import type { Orientation } from '../documents/preferences';
import type { DocumentA4, StructureDocument } from '../documents/types';
import type { ResultatTirage } from './etat-tirage';
import { cagnotte, type GroupeTirage } from './planning';

export const TITRE_PROCES_VERBAL = 'Procès-verbal du tirage au sort';
export const SIGNATAIRES_TIRAGE = ['La Présidente', 'La Trésorière', 'Témoin 1', 'Témoin 2'] as const;
export const RAPPEL_REGLE =
  "Graine = SHA-256 du texte d'entrée (lignes « KOVALI-TIRAGE-1 », groupe, date, numéros annoncés, bénéficiaires dans l'ordre saisi). Ordre = mélange par HMAC-SHA256 de la graine, expliqué dans l'aide « Tirage au sort des tours ».";

export interface PieceTirage {
  readonly groupe: GroupeTirage;
  readonly tirage: ResultatTirage;
  readonly numeros: string;
  readonly dateTirage: string;
  readonly empreinteJournal: string | null;
  readonly structure: StructureDocument;
  readonly orientation: Orientation;
  readonly devise: string;
}

export function procesVerbalTirage(p: PieceTirage): DocumentA4 {
  const pot = formaterMontant(cagnotte(p.groupe), p.devise);
  return {
    titre: TITRE_PROCES_VERBAL,
    dateDocument: p.dateTirage,
    structure: p.structure,
    orientation: p.orientation,
    rubriques: [
      { libelle: 'Groupe', valeur: p.groupe.titre },
      { libelle: 'Date du tirage', valeur: p.dateTirage },
      { libelle: 'Numéros annoncés', valeur: p.tirage.texte.split('\n')[3] ?? p.numeros },
      { libelle: 'Bénéficiaires (ordre saisi)', valeur: p.tirage.beneficiaires.map((b, i) => `${i + 1}. ${b}`).join('\n') },
      { libelle: 'Graine (SHA-256)', valeur: p.tirage.graine },
      { libelle: 'Règle', valeur: RAPPEL_REGLE },
      ...(p.empreinteJournal ? [{ libelle: 'Empreinte du journal', valeur: p.empreinteJournal }] : []),
    ],
    entetes: ['Tour', 'Bénéficiaire', 'Date de levée', 'Cagnotte'],
    alignements: ['left', 'left', 'center', 'right'],
    largeursColonnes: ['auto', '*', 'auto', 'auto'],
    lignes: p.tirage.tours.map((t) => [`Tour #${t.rang}`, t.beneficiaire, t.date, pot]),
    signable: true,
    signataires: [...SIGNATAIRES_TIRAGE],
    ...(p.empreinteJournal ? { empreinteJournal: p.empreinteJournal } : {}),
  };
}
