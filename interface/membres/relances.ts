// The reminder sent to a member in arrears: one short French message for WhatsApp.
import { formaterMontant, texteDe, type ValeursFiche } from '../catalogue';
import { numeroInternational } from '../profil/telephone';
import type { CompteMembre } from './comptes';
import { compteDansLesComptes } from './cumuls';
import { nomAffiche } from './noms';

/** The directory role whose holder collects the money. */
export const ROLE_TRESORIERE = 'Trésorière / Caissière';

/**
 * Who the member should pay: the treasurer named in the directory, else the documents' signatory,
 * else the group's name.
 */
export function nomTresoriere(
  membres: readonly ValeursFiche[],
  structure: { readonly signataireTitre?: string; readonly signataireNom?: string; readonly nomOrganisme?: string } | null | undefined,
): string {
  const fiche = membres.find((f) => compteDansLesComptes(f) && texteDe(f.role_membre) === ROLE_TRESORIERE && texteDe(f.nom_complet).trim());
  if (fiche) return nomAffiche(texteDe(fiche.nom_complet));
  const signataire = [structure?.signataireTitre ?? '', structure?.signataireNom ?? ''].join(' ').trim();
  return signataire || (structure?.nomOrganisme ?? '').trim() || 'la trésorerie';
}

export function messageRelance(compte: CompteMembre, tresoriere: string, devise: string, organisme = ''): string {
  const groupes = compte.groupesEnRetard;
  const groupe = groupes.length > 0 ? groupes.join(', ') : organisme || 'notre tontine';
  const lignes = [
    `Bonjour ${compte.nom},`,
    `Petit rappel du groupe « ${groupe} » : il reste ${formaterMontant(compte.totaux.retard, devise)} de cotisations à régler.`,
    `Merci de régulariser auprès de ${tresoriere} dès que possible.`,
  ];
  if (organisme) lignes.push(`— ${organisme}`);
  return lignes.join('\n');
}

/**
 * Where a reminder goes: the member's own number, in international form (a number typed without
 * its prefix takes the organisation's calling code); null when nothing is owed or no number is known.
 */
export function destinataireRelance(compte: CompteMembre, indicatif: string): string | null {
  return compte.totaux.retard > 0 ? numeroInternational(compte.telephone, indicatif) : null;
}
