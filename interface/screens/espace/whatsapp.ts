// One record as a WhatsApp text: bold title line, then one line per filled field; and its sharing,
// to the member it concerns or to a contact the user picks.
import { estChampMontant, formaterMontant, texteDe, type ModuleMetier, type ValeursFiche } from '../../catalogue';
import type { ResultatSortie } from '../../host/sorties';
import { destinataireFiche } from '../../membres/destinataire';
import { rechercherPays } from '../../profil/pays';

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

export interface PartageFiche {
  readonly structure: { readonly nomOrganisme?: string; readonly paysCode?: string };
  readonly module: ModuleMetier;
  readonly fiche: Readonly<ValeursFiche>;
  readonly devise: string;
  /** The members' directory cards; none when they cannot be read (WhatsApp then asks whom to send to). */
  readonly repertoire: () => Promise<readonly ValeursFiche[]>;
  readonly ouvrirWhatsApp: (texte: string, destinataire: string | null) => Promise<ResultatSortie>;
}

/** Opens the record's summary in WhatsApp and answers the message to show. */
export async function partagerFicheWhatsApp(p: PartageFiche): Promise<ResultatSortie> {
  const repertoire = p.module.id === 'module4' ? [] : await p.repertoire().catch(() => []);
  const destinataire = destinataireFiche(p.module, p.fiche, repertoire, rechercherPays(p.structure.paysCode ?? '').indicatif);
  const r = await p.ouvrirWhatsApp(recapitulatifWhatsApp(p.structure, p.module, p.fiche, p.devise), destinataire);
  return r.ok ? { ok: true, message: MESSAGE_WHATSAPP_OUVERT } : r;
}
