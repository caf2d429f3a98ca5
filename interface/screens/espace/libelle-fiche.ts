// How one record is named in the action sheet and its deletion confirmation.
import { texteDe } from '../../catalogue';

const CLES_LIBELLE = [
  'numero_evenement', 'numero_contrat', 'immatriculation', 'nom_complet', 'designation', 'libelle',
  'numero_dossier', 'code_client', 'code_produit', 'reference_article', 'numero',
];

export function libelleFiche(fiche: Readonly<Record<string, unknown>>): string {
  for (const cle of CLES_LIBELLE) {
    const v = texteDe(fiche[cle]).trim();
    if (v !== '') return v;
  }
  for (const [cle, valeur] of Object.entries(fiche)) {
    if (/^(numero|reference|code)/.test(cle) && texteDe(valeur).trim() !== '') return texteDe(valeur).trim();
  }
  return texteDe(fiche.id);
}
