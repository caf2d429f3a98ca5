// Payments matched to members, and the receipts they become.
import { appliquerCalculs, cleDate, nombreOuZero, prochaineSeance, rythmeDuGroupe, texteDe, trouverModule, type ValeursFiche } from '../catalogue';
import { cleNom } from '../membres/noms';
import { chiffresNationaux, type Operateur, type PaiementLu } from './lecture';

export const MODULE_RECUS = trouverModule('module1')!;
export const PREFIXE_REFERENCE = 'Réf. Mobile Money : ';
const REFERENCE_NOTEE = /Réf\. Mobile Money : (\S+)/gu;
export const STATUT_PAYE = 'Payée à temps';
export const STATUT_PARTIEL = 'Paiement partiel';

/** Every Mobile Money reference noted on a receipt, however the receipt came (typed, restored, synced). */
export function referencesEnregistrees(recus: Iterable<ValeursFiche>): Set<string> {
  const refs = new Set<string>();
  for (const r of recus) {
    const obs = r.observations;
    if (typeof obs !== 'string' || !obs.includes('Mobile Money')) continue;
    for (const m of obs.matchAll(REFERENCE_NOTEE)) refs.add(m[1]!.replace(/[.,;]+$/, ''));
  }
  return refs;
}

/** The words of a name as compared: no case, no accents, no bracketed note. */
const motsDe = (nom: string): Set<string> => new Set(cleNom(nom).split(/[^\p{L}\p{N}]+/u).filter((m) => m !== ''));
const inclus = (petit: ReadonlySet<string>, grand: ReadonlySet<string>): boolean => petit.size > 0 && [...petit].every((m) => grand.has(m));

interface DernierRecu {
  readonly cle: number;
  readonly groupe: string;
  readonly tour: string;
  readonly quantite: number;
  readonly prixUnitaire: number;
}

/** The members as payments are matched against them: by national phone digits, else by name. */
export class RepertoirePaiements {
  private readonly parTelephone = new Map<string, string[]>();
  private readonly noms: { nom: string; mots: ReadonlySet<string> }[] = [];
  private readonly derniers = new Map<string, DernierRecu>();

  constructor(membres: readonly ValeursFiche[], recus: readonly ValeursFiche[], private readonly indicatif = '242') {
    for (const m of membres) {
      const nom = texteDe(m.nom_complet).trim();
      if (nom === '') continue;
      this.noms.push({ nom, mots: motsDe(nom) });
      const tel = chiffresNationaux(texteDe(m.telephone), indicatif);
      if (tel.length >= 8) this.parTelephone.set(tel, [...(this.parTelephone.get(tel) ?? []), nom]);
    }
    for (const r of recus) {
      const cle = cleNom(texteDe(r.nom_membre));
      const lue = cleDate(r.date_seance);
      const date = typeof lue === 'number' ? lue : -Infinity;
      const connu = this.derniers.get(cle);
      if (connu && connu.cle >= date) continue;
      this.derniers.set(cle, {
        cle: date,
        groupe: texteDe(r.nom_groupe),
        tour: texteDe(r.numero_tour),
        quantite: nombreOuZero(r.quantite),
        prixUnitaire: nombreOuZero(r.prix_unitaire),
      });
    }
  }

  /** The one member a payment is from, or null when none or several fit. */
  membreDe(p: Pick<PaiementLu, 'telephone' | 'nom'>): { nom: string; par: 'telephone' | 'nom' } | null {
    if (p.telephone) {
      const parTel = this.parTelephone.get(chiffresNationaux(p.telephone, this.indicatif));
      if (parTel && parTel.length === 1) return { nom: parTel[0]!, par: 'telephone' };
    }
    if (p.nom) {
      const mots = motsDe(p.nom);
      // Whole words either way: "FULBERT SAMBA" is "M. Fulbert Samba", and "Awa" is no one when two Awa exist.
      const trouves = mots.size === 0 ? [] : this.noms.filter((m) => inclus(mots, m.mots) || inclus(m.mots, mots));
      const uniques = [...new Set(trouves.map((m) => m.nom))];
      if (uniques.length === 1) return { nom: uniques[0]!, par: 'nom' };
    }
    return null;
  }

  dernierRecu(nom: string): DernierRecu | undefined {
    return this.derniers.get(cleNom(nom));
  }
}

export interface Proposition {
  readonly texte: string;
  readonly membre: string | null;
  readonly par: 'telephone' | 'nom' | null;
  readonly montant: number | null;
  readonly reference: string | null;
  readonly date: string | null;
  readonly heure: string | null;
  readonly operateur: Operateur | null;
  readonly groupe: string;
  readonly tour: string;
  readonly quantite: number;
  readonly prixUnitaire: number;
  readonly dejaEnregistre: boolean;
  readonly coche: boolean;
}

/** Whether a line holds all a receipt needs. */
export const complete = (p: Proposition): boolean =>
  p.membre !== null && p.montant !== null && p.montant > 0 && p.reference !== null && p.date !== null && p.operateur !== null && p.groupe !== '';

/** With the member taken from the directory: the group, the tour and the shares of their latest receipt. */
export function avecMembre(p: Proposition, repertoire: RepertoirePaiements, membre: string | null, par: Proposition['par']): Proposition {
  const dernier = membre ? repertoire.dernierRecu(membre) : undefined;
  const suivante = {
    ...p,
    membre,
    par,
    groupe: dernier?.groupe ?? p.groupe,
    tour: dernier?.tour ?? p.tour,
    quantite: dernier?.quantite ?? 1,
    prixUnitaire: dernier?.prixUnitaire ?? p.montant ?? 0,
  };
  return { ...suivante, coche: !suivante.dejaEnregistre && complete(suivante) };
}

/**
 * One line per payment. A reference already on a receipt, or met earlier in the same paste, is
 * "déjà enregistré" and never ticked.
 */
export function proposer(paiements: readonly PaiementLu[], repertoire: RepertoirePaiements, references: ReadonlySet<string>, operateurChoisi: Operateur | null): Proposition[] {
  const vues = new Set<string>();
  return paiements.map((p) => {
    const deja = p.reference !== null && (references.has(p.reference) || vues.has(p.reference));
    if (p.reference) vues.add(p.reference);
    const base: Proposition = {
      texte: p.texte,
      membre: null,
      par: null,
      montant: p.montant,
      reference: p.reference,
      date: p.date,
      heure: p.heure,
      operateur: p.operateur ?? operateurChoisi,
      groupe: '',
      tour: '',
      quantite: 1,
      prixUnitaire: p.montant ?? 0,
      dejaEnregistre: deja,
      coche: false,
    };
    const membre = repertoire.membreDe(p);
    return avecMembre(base, repertoire, membre?.nom ?? null, membre?.par ?? null);
  });
}

/** The receipt a ticked line becomes. */
export function ficheRecu(p: Proposition, groupes: readonly ValeursFiche[]): Record<string, unknown> {
  const date = p.date ?? '';
  const du = p.quantite * p.prixUnitaire;
  const montant = p.montant ?? 0;
  return appliquerCalculs(MODULE_RECUS, {
    numero_recu: `MM-${p.reference ?? ''}`,
    date_seance: date,
    date_echeance: prochaineSeance(date, rythmeDuGroupe(groupes, p.groupe)) ?? date,
    nom_membre: p.membre ?? '',
    nom_groupe: p.groupe,
    numero_tour: p.tour,
    quantite: p.quantite,
    prix_unitaire: p.prixUnitaire,
    montant_verse: montant,
    mode_paiement: p.operateur ?? '',
    statut: montant >= du ? STATUT_PAYE : STATUT_PARTIEL,
    observations: `${PREFIXE_REFERENCE}${p.reference ?? ''}${p.heure ? ` (${p.heure})` : ''}`,
    est_exemple: false,
  });
}
