// Reads payment messages (SMS, app notifications) as pasted: tolerant of wording, operator and order.
export const OPERATEURS = ['MTN Mobile Money', 'Airtel Money', 'Orange Money', 'Wave'] as const;
export type Operateur = (typeof OPERATEURS)[number];

export interface PaiementLu {
  /** The message as pasted, for the owner to read beside the fields. */
  readonly texte: string;
  readonly montant: number | null;
  /** Digits only, as written (prefix kept): compared through chiffresNationaux. */
  readonly telephone: string | null;
  readonly reference: string | null;
  /** JJ/MM/AAAA */
  readonly date: string | null;
  /** HH:MM */
  readonly heure: string | null;
  readonly nom: string | null;
  readonly operateur: Operateur | null;
}

const SEPARATEUR_MILLIERS = '[ .,\\u00a0\\u202f]';
const NOMBRE = `\\d{1,3}(?:${SEPARATEUR_MILLIERS}\\d{3})+(?:[.,]\\d{1,2})?|\\d+(?:[.,]\\d{1,2})?`;
const DEVISE = '(?:F\\s?CFA|FCFA|XAF|F)(?![\\p{L}])';
const MONTANT_APRES = new RegExp(`(${NOMBRE})\\s*${DEVISE}`, 'gu');
const MONTANT_AVANT = new RegExp(`(?:F\\s?CFA|FCFA|XAF)\\s*(${NOMBRE})`, 'gu');
/** An amount right after these words is a balance or a fee, never the payment. */
const PAS_UN_PAIEMENT = /(solde|balance|frais|fees?|commission|charges?|taxe|tax|new bal|nouveau)\W{0,3}(?:\p{L}+\W{1,3}){0,2}$/iu;

const LIBELLE_REFERENCE =
  /(?:id\s+(?:de\s+(?:la\s+)?)?transaction|n[°o]\s*(?:de\s+)?transaction|r[ée]f(?:[ée]rence)?|reference|txn\s?id|trans(?:action)?\s?id|transaction|trans|id)(?:\s*(?:n[°o]|no|num[ée]ro|#))?\s*[.:#]?\s*[:#]?\s*([A-Za-z0-9](?:[A-Za-z0-9._\-/]*[A-Za-z0-9])?)/giu;
const DATE_FR = /\b(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})(?:\s*(?:à|a|at|,)?\s*(\d{1,2})\s*[:hH]\s*(\d{2})(?::\d{2})?)?/u;
const DATE_ISO = /\b(\d{4})-(\d{2})-(\d{2})(?:(?:T|\s+(?:(?:à|a|at)\s+)?)(\d{1,2}):(\d{2})(?::\d{2})?)?/u;
const TELEPHONE = /(?:\+|00)?\d(?:[\s.-]?\d){8,13}/gu;
const NOM =
  /(?:\b[Dd]e|\b[Ff]rom|\b[Pp]ar|\b[Bb]y|[Ee]xp[ée]diteur|\b[Ss]ender)\s*:?\s+((?:M\.|Mme|Mr|Mrs)?\s*[A-ZÀ-ÖØ-Ý][\p{L}'’-]*(?:\s+[A-ZÀ-ÖØ-Ý][\p{L}'’-]*){0,3})/u;
/** A name in capitals right after the phone number, bracketed or not: "061112233 BINTOU SAMBA". */
const NOM_APRES_TELEPHONE = /^\s*\(?\s*([A-ZÀ-ÖØ-Ý][A-ZÀ-ÖØ-Ý'’-]+(?:\s+[A-ZÀ-ÖØ-Ý][A-ZÀ-ÖØ-Ý'’-]+){1,3})\b/u;

const deux = (n: number | string): string => String(n).padStart(2, '0');

export function lireMontant(texte: string): string | null {
  const m = /^(\d{1,3}(?:[ .,\u00a0\u202f]\d{3})+|\d+)(?:[.,](\d{1,2}))?$/.exec(texte.trim());
  return m ? m[1]!.replace(/\D/g, '') : null;
}

/** The payment's amount: the first one next to a currency that is not a balance or a fee. */
function montantDe(texte: string): { valeur: number; debut: number; fin: number } | null {
  const candidats = [...texte.matchAll(MONTANT_APRES), ...texte.matchAll(MONTANT_AVANT)].sort((a, b) => a.index - b.index);
  for (const m of candidats) {
    if (PAS_UN_PAIEMENT.test(texte.slice(Math.max(0, m.index - 30), m.index))) continue;
    const chiffres = lireMontant(m[1]!);
    if (chiffres !== null) return { valeur: Number(chiffres), debut: m.index, fin: m.index + m[0].length };
  }
  return null;
}

function referenceDe(texte: string): { valeur: string; debut: number; fin: number } | null {
  for (const m of texte.matchAll(LIBELLE_REFERENCE)) {
    const jeton = m[1]!;
    // A reference has digits and is not a date, an amount or a phone number's start.
    if (!/\d/.test(jeton) || jeton.length < 4 || /^\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}$/.test(jeton)) continue;
    return { valeur: jeton.replace(/[.]+$/, ''), debut: m.index, fin: m.index + m[0].length };
  }
  return null;
}

function dateDe(texte: string): { date: string; heure: string | null; debut: number; fin: number } | null {
  const fr = DATE_FR.exec(texte);
  const iso = DATE_ISO.exec(texte);
  const prise = fr && (!iso || fr.index <= iso.index) ? { j: fr[1]!, m: fr[2]!, a: fr[3]!, h: fr[4], mi: fr[5], r: fr } : iso ? { j: iso[3]!, m: iso[2]!, a: iso[1]!, h: iso[4], mi: iso[5], r: iso } : null;
  if (!prise) return null;
  const jour = Number(prise.j);
  const mois = Number(prise.m);
  if (mois < 1 || mois > 12 || jour < 1 || jour > 31) return null;
  return {
    date: `${deux(jour)}/${deux(mois)}/${prise.a}`,
    heure: prise.h !== undefined && prise.mi !== undefined ? `${deux(prise.h)}:${prise.mi}` : null,
    debut: prise.r.index,
    fin: prise.r.index + prise.r[0].length,
  };
}

function operateurDe(texte: string): Operateur | null {
  if (/\b(mtn|momo)\b/iu.test(texte)) return 'MTN Mobile Money';
  if (/\bairtel\b/iu.test(texte)) return 'Airtel Money';
  if (/\borange\b/iu.test(texte)) return 'Orange Money';
  if (/\bwave\b/iu.test(texte)) return 'Wave';
  return null;
}

/** Blanks out the parts already read, so that an amount's or a date's digits are never taken for a phone. */
function sans(texte: string, parties: readonly ({ debut: number; fin: number } | null)[]): string {
  let reste = texte;
  for (const p of parties) if (p) reste = reste.slice(0, p.debut) + ' '.repeat(p.fin - p.debut) + reste.slice(p.fin);
  return reste;
}

export function lirePaiement(texte: string): PaiementLu {
  const montant = montantDe(texte);
  const reference = referenceDe(texte);
  const date = dateDe(texte);
  const reste = sans(texte, [montant, reference, date]);
  let telephone: string | null = null;
  let apresTelephone = '';
  for (const m of reste.matchAll(TELEPHONE)) {
    const chiffres = m[0].replace(/\D/g, '');
    if (chiffres.length >= 9 && chiffres.length <= 14) {
      telephone = chiffres;
      apresTelephone = reste.slice(m.index + m[0].length);
      break;
    }
  }
  const nom = (NOM.exec(reste)?.[1] ?? NOM_APRES_TELEPHONE.exec(apresTelephone)?.[1])?.trim() ?? null;
  return {
    texte,
    montant: montant?.valeur ?? null,
    telephone,
    reference: reference?.valeur ?? null,
    date: date?.date ?? null,
    heure: date?.heure ?? null,
    nom: nom && nom.length > 1 ? nom : null,
    operateur: operateurDe(texte),
  };
}

const aUnMontant = (ligne: string): boolean => montantDe(ligne) !== null;
const aUneReference = (ligne: string): boolean => referenceDe(ligne) !== null;

/**
 * Cuts a paste into messages: at blank lines, and inside a block wherever a line brings a second
 * amount or reference to a message that already has both (messages copied one under the other).
 */
export function decouperMessages(colle: string): string[] {
  const messages: string[] = [];
  for (const bloc of colle.replace(/\r\n?/g, '\n').split(/\n\s*\n/)) {
    const lignes = bloc.split('\n').map((l) => l.trim()).filter((l) => l !== '');
    // A block of one line is one message: nothing to cut.
    if (lignes.length <= 1) {
      messages.push(...lignes);
      continue;
    }
    let courant: string[] = [];
    let montant = false;
    let reference = false;
    for (const ligne of lignes) {
      const m = aUnMontant(ligne);
      const r = aUneReference(ligne);
      if (courant.length > 0 && montant && reference && (m || r)) {
        messages.push(courant.join(' '));
        courant = [];
        montant = false;
        reference = false;
      }
      courant.push(ligne);
      montant ||= m;
      reference ||= r;
    }
    if (courant.length > 0) messages.push(courant.join(' '));
  }
  return messages;
}

export const lirePaiements = (colle: string): PaiementLu[] => decouperMessages(colle).map(lirePaiement);

/** The national digits of a phone number: the country code and the international prefix dropped. */
export function chiffresNationaux(telephone: string, indicatif = '242'): string {
  let c = telephone.replace(/\D/g, '');
  if (c.startsWith('00')) c = c.slice(2);
  if (c.startsWith(indicatif) && c.length > 9) c = c.slice(indicatif.length);
  return c;
}
