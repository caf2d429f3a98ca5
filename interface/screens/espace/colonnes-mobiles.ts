// The phone list: three columns chosen from the module's columns, and the totals of its amount columns.
import { estChampMontant, formaterMontant, nombreOuZero, type Champ, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';

const MOTS_MONTANT = ['montant', 'solde', 'total', 'verse', 'attendu', 'arriere', 'avance', 'cout', 'prix', 'part_'];

function estColonneMontant(champ: Champ | undefined): boolean {
  if (!champ) return false;
  if (champ.type === 'montant') return true;
  const cle = champ.cle;
  return (
    champ.type === 'calcule' &&
    MOTS_MONTANT.some((m) => cle.includes(m)) &&
    !cle.includes('moyenne') &&
    !cle.includes('pct')
  );
}

/**
 * Lists of money received or handed over from one person: on a phone they show who and how much
 * (paid, left to pay), the reference and date on a small line under the name.
 */
const LISTES_DE_PERSONNES: Readonly<Record<string, { readonly colonnes: readonly string[]; readonly sousLigne: readonly string[] }>> = {
  module1: { colonnes: ['nom_membre', 'montant_verse', 'reste_a_payer'], sousLigne: ['numero_recu', 'date_seance'] },
  module3: { colonnes: ['beneficiaire', 'montant_verse', 'reste_a_payer'], sousLigne: ['code_tour', 'date_levee'] },
};

/** What a phone row shows under its first cell's value. */
export function sousLigneMobile(module: Pick<ModuleMetier, 'id'>): readonly string[] {
  return LISTES_DE_PERSONNES[module.id]?.sousLigne ?? [];
}

export function colonnesMobiles(module: ModuleMetier): string[] {
  const personnes = LISTES_DE_PERSONNES[module.id];
  if (personnes) return [...personnes.colonnes];
  const champ = (cle: string) => module.champs.find((c) => c.cle === cle);
  const premiere = module.colonnes[0];
  const statut = module.colonnes.find((cle) => champ(cle)?.type === 'statut');
  const montant = module.colonnes.find((cle) => cle !== premiere && estColonneMontant(champ(cle)));
  const places = statut ? 2 : 3;
  const retenues = module.colonnes.filter((cle) => cle !== statut && cle !== montant).slice(0, places);
  if (montant) {
    if (retenues.length < places) retenues.push(montant);
    else if (retenues.length >= 2) retenues[retenues.length - 1] = montant;
  }
  if (statut) retenues.push(statut);
  return retenues;
}

export type AlignementMobile = 'gauche' | 'droite' | 'centre';

export function alignementMobile(champ: Champ | undefined): AlignementMobile {
  if (!champ) return 'gauche';
  if (estChampMontant(champ) || champ.type === 'entier') return 'droite';
  if (champ.type === 'statut' || champ.type === 'date') return 'centre';
  return 'gauche';
}

/**
 * The totals row: under each amount column the sum of the listed values, under the first column the
 * count; null when no column is an amount or nothing is listed.
 */
export function totauxMobiles(
  module: ModuleMetier,
  colonnes: readonly string[],
  listees: readonly Fiche[],
  devise: string,
): string[] | null {
  const montants = colonnes.map((cle) => {
    const c = module.champs.find((x) => x.cle === cle);
    return c !== undefined && estChampMontant(c);
  });
  if (listees.length === 0 || !montants.some(Boolean)) return null;
  return colonnes.map((cle, i) => {
    if (montants[i]) return formaterMontant(listees.reduce((t, f) => t + nombreOuZero(f[cle]), 0), devise);
    return i === 0 ? `Total (${listees.length})` : '';
  });
}
