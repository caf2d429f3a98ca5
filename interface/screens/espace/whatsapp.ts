// One record as a WhatsApp text: bold title line, then one line per filled field.
import { estChampMontant, formaterMontant, texteDe, type ModuleMetier } from '../../catalogue';

export const MESSAGE_WHATSAPP_OUVERT = 'WhatsApp ouvert avec le récapitulatif de la fiche.';

export function recapitulatifWhatsApp(
  structure: { readonly nomOrganisme?: string } | null | undefined,
  module: ModuleMetier,
  fiche: Readonly<Record<string, unknown>>,
  devise: string,
): string {
  const lignes = [`*${structure?.nomOrganisme ?? ''} — ${module.objetCentral}*`];
  for (const champ of module.champs) {
    const valeur = fiche[champ.cle];
    if (valeur === undefined || valeur === null || texteDe(valeur).trim() === '') continue;
    lignes.push(`- ${champ.libelle} : ${estChampMontant(champ) ? formaterMontant(valeur, devise) : texteDe(valeur)}`);
  }
  return lignes.join('\n');
}
