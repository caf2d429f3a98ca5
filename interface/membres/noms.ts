// Members are known only by the names typed in each module: one key per person across modules.

const PARENTHESES = /\([^)]*\)/g;

/** Lower case, without accents, single spaces: how two spellings of one text are compared. */
export function texteCompare(texte: string): string {
  return texte
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/\s+/g, ' ')
    .trim();
}

/**
 * The key of a member's name. A note in brackets ("(Tour #8)", "(Stand Vivres)", "(Présidente)")
 * says where or when, not who: it is left out so that the same person matches across modules.
 * The store keeps each member's totals under this key: a change here raises VERSION_CUMULS.
 */
export function cleNom(nom: string): string {
  return texteCompare(nom.replace(PARENTHESES, ' '));
}

/** The name as shown: the brackets' note dropped, spaces tidied, case and accents kept. */
export function nomAffiche(nom: string): string {
  return nom.replace(PARENTHESES, ' ').replace(/\s+/g, ' ').trim();
}

const echapper = (texte: string): string => texte.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Whether a free label ("Remboursement prêt — M. Fulbert Samba") names the member, as whole words. */
export function nommeMembre(libelle: string, cle: string): boolean {
  if (cle === '') return false;
  return new RegExp(`(^|[^\\p{L}\\p{N}])${echapper(cle)}($|[^\\p{L}\\p{N}])`, 'u').test(texteCompare(libelle));
}
