// Telephone numbers as members type them ("066123456", "+242 06 612 34 56", "00242…") read as one
// international number: the digits WhatsApp addresses and the form the directory shows.
import { chiffresDe, estCleTelephone, type Champ, type ValeursFiche } from '../catalogue';

/** Countries whose numbers are dialled at home with a leading 0 that is dropped from abroad. */
const ZERO_NATIONAL_OMIS: ReadonlySet<string> = new Set(['+243']);

/** Fewest digits a subscriber's number has in the countries served (Chad, Mali, Togo…: 8). */
const CHIFFRES_NATIONAUX_MIN = 8;
/** The longest international number (ITU-T E.164). */
const CHIFFRES_INTERNATIONAUX_MAX = 15;

/**
 * The number's international digits (no "+"), or null when no usable number can be read. A number
 * written with "+" or "00" is international already; one that starts with the organisation's calling
 * code and is long enough to hold a subscriber's number after it is too; any other takes the calling
 * code (`indicatif`, "+242") in front, without its national 0 where the country drops it.
 */
export function numeroInternational(numero: string, indicatif: string): string | null {
  const texte = numero.trim();
  const code = chiffresDe(indicatif);
  let chiffres = chiffresDe(texte);
  let international: string;
  if (texte.startsWith('+')) international = chiffres;
  else if (chiffres.startsWith('00')) international = chiffres.slice(2);
  else if (code !== '' && chiffres.startsWith(code) && chiffres.length >= code.length + CHIFFRES_NATIONAUX_MIN) international = chiffres;
  else {
    if (ZERO_NATIONAL_OMIS.has(`+${code}`)) chiffres = chiffres.replace(/^0/, '');
    if (chiffres.length < CHIFFRES_NATIONAUX_MIN || code === '') return null;
    international = code + chiffres;
  }
  const utilisable = international.length >= CHIFFRES_NATIONAUX_MIN + 2 && international.length <= CHIFFRES_INTERNATIONAUX_MAX;
  return utilisable ? international : null;
}

/** Subscriber digits in groups: pairs, the first three after a leading pair when their count is odd. */
function grouper(chiffres: string): string {
  const groupes: string[] = [];
  let reste = chiffres;
  if (reste.length % 2 === 1 && reste.length > 3) {
    groupes.push(reste.slice(0, 2), reste.slice(2, 5));
    reste = reste.slice(5);
  }
  for (let i = 0; i < reste.length; i += 2) groupes.push(reste.slice(i, i + 2));
  return groupes.join(' ');
}

/**
 * The number as the directory shows it: "+242 06 612 34 56". A number of another country keeps its
 * digits in one block after "+"; a text that holds no usable number is shown as typed.
 */
export function telephoneAffiche(numero: string, indicatif: string): string {
  const international = numeroInternational(numero, indicatif);
  if (international === null) return numero.trim();
  const code = chiffresDe(indicatif);
  if (code === '' || !international.startsWith(code)) return `+${international}`;
  return `+${code} ${grouper(international.slice(code.length))}`;
}

/** The record's telephone fields in the directory's form, the other values as they are. */
export function telephonesUniformes(champs: readonly Pick<Champ, 'cle' | 'type'>[], valeurs: ValeursFiche, indicatif: string): ValeursFiche {
  const uniformes: Record<string, unknown> = { ...valeurs };
  for (const champ of champs) {
    const valeur = valeurs[champ.cle];
    if (champ.type === 'texte' && estCleTelephone(champ.cle) && typeof valeur === 'string') uniformes[champ.cle] = telephoneAffiche(valeur, indicatif);
  }
  return uniformes;
}
