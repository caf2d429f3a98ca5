// The member's statement as an A4 document: the lines behind every figure, then the totals.
import { dateDuJour, formaterMontant } from '../catalogue';
import type { DocumentA4, StructureDocument } from '../documents/types';
import type { CompteDetaille } from './comptes';

export const TITRE_RELEVE = 'Relevé individuel du membre';

export const ENTETES_RELEVE = ['Date', 'Pièce', 'Opération', 'Dû', 'Versé', 'Reçu', 'Retard'];

export function construireReleve(compte: CompteDetaille, structure: StructureDocument, devise: string, date = dateDuJour()): DocumentA4 {
  const m = (n: number) => formaterMontant(n, devise);
  const lignes: string[][] = [
    ...compte.cotisations.map((l) => [l.date, l.reference, `Cotisation ${[l.groupe, l.tour].filter(Boolean).join(' — ')}`, m(l.du), m(l.verse), '', m(l.retard)]),
    ...compte.levees.map((l) => [
      l.date,
      l.reference,
      `Levée ${l.groupe} (cagnotte ${m(l.cagnotte)}, reste à remettre ${m(l.aRemettre)})`,
      '',
      '',
      m(l.recu),
      '',
    ]),
    ...compte.caisse.map((l) => [l.date, l.reference, `Caisse de secours — ${l.type} : ${l.libelle} (${l.entree ? 'entrée' : 'sortie'} ${m(l.montant)})`, '', '', '', '']),
    ...compte.garanties.map((g) => ['', '', `Garant de ${g.nom} : retard de ${m(g.retard)}`, '', '', '', '']),
    ['', '', `Position nette (reçu − versé) : ${m(compte.totaux.net)}`, '', '', '', ''],
  ];
  if (compte.totaux.aRemettre > 0) lignes.push(['', '', `Reste à recevoir sur les levées : ${m(compte.totaux.aRemettre)}`, '', '', '', '']);
  if (compte.garanties.length > 0) lignes.push(['', '', `Exposition comme garant : ${m(compte.totaux.exposition)}`, '', '', '', '']);
  return {
    titre: `${TITRE_RELEVE} — ${compte.nom}`,
    reference: compte.telephone ? `Tél. ${compte.telephone}` : undefined,
    dateDocument: date,
    structure,
    orientation: 'portrait',
    entetes: [...ENTETES_RELEVE],
    lignes,
    ligneTotaux: ['Totaux', '', '', m(compte.totaux.du), m(compte.totaux.verse), m(compte.totaux.recu), m(compte.totaux.retard)],
    alignements: ['left', 'left', 'left', 'right', 'right', 'right', 'right'],
    largeursColonnes: ['auto', 'auto', '*', 'auto', 'auto', 'auto', 'auto'],
    signable: true,
  };
}
