// The Mobile Money dialog's state and steps: paste or statement, proposals to correct, receipts written.
import { formaterMontant, type ValeursFiche } from '../catalogue';
import type { LotEnregistre, ResultatStore } from '../store';
import { EtatObservable } from '../tirage/observable';
import { lirePaiements, type Operateur, type PaiementLu } from './lecture';
import { avecMembre, complete, proposer, referencesEnregistrees, RepertoirePaiements, type Proposition } from './rapprochement';
import { devinerCorrespondance, lireCorrespondance, memoriserCorrespondance, paiementsDuReleve, type ColonneReleve, type Correspondance } from './releve';

export const MESSAGE_RIEN_LU = "Aucun paiement reconnu : collez le texte des messages reçus (montant, numéro, référence) ou choisissez un relevé CSV.";
export const MESSAGE_AUCUNE_LIGNE = 'Cochez au moins une ligne complète (membre, montant, référence, date, opérateur, groupe).';
export const messageRecusCrees = (n: number, total: number): string => `${n} reçu(s) créé(s) depuis Mobile Money, total ${formaterMontant(total)}.`;
/** `aCompleter`: lines with a member but a field missing (a member without any receipt has no group yet). */
export const messageLecture = (n: number, nouveaux: number, sansMembre: number, deja: number, aCompleter = 0): string =>
  `${n} paiement(s) lu(s) : ${nouveaux} à enregistrer, ${sansMembre} sans membre reconnu, ${deja} déjà enregistré(s).` +
  (aCompleter > 0 ? ` ${aCompleter} ligne(s) à compléter avant de pouvoir être cochée(s) (groupe, montant, référence, date ou opérateur).` : '');

export interface ReleveOuvert {
  readonly lignes: readonly (readonly string[])[];
  readonly correspondance: Correspondance;
}

export interface EtatMobileMoney {
  readonly ouvert: boolean;
  readonly formation: boolean;
  readonly colle: string;
  readonly operateur: Operateur | '';
  readonly lignes: readonly Proposition[];
  readonly membres: readonly string[];
  readonly releve: ReleveOuvert | null;
  readonly message: string | null;
  readonly enCours: boolean;
}

export interface ServicesMobileMoney {
  lireDonnees(formation: boolean): Promise<{ membres: ValeursFiche[]; recus: ValeursFiche[]; groupes: ValeursFiche[] }>;
  creerRecus(lignes: readonly Proposition[], groupes: readonly ValeursFiche[], formation: boolean): Promise<ResultatStore<LotEnregistre>>;
}

const FERME: EtatMobileMoney = { ouvert: false, formation: false, colle: '', operateur: '', lignes: [], membres: [], releve: null, message: null, enCours: false };

export type ChangementLigne = Partial<Pick<Proposition, 'montant' | 'reference' | 'date' | 'groupe' | 'tour' | 'operateur' | 'coche'>> & { membre?: string | null };

export class RapprochementMobileMoney extends EtatObservable<EtatMobileMoney> {
  private repertoire = new RepertoirePaiements([], []);
  private references: ReadonlySet<string> = new Set();
  private groupes: readonly ValeursFiche[] = [];

  constructor(private readonly services: ServicesMobileMoney) {
    super(FERME);
  }

  private async charger(formation: boolean): Promise<void> {
    const d = await this.services.lireDonnees(formation);
    this.repertoire = new RepertoirePaiements(d.membres, d.recus);
    this.references = referencesEnregistrees(d.recus);
    this.groupes = d.groupes;
    this.changer({ membres: [...new Set(d.membres.map((m) => String(m.nom_complet ?? '').trim()).filter((n) => n !== ''))].sort((a, b) => a.localeCompare(b, 'fr')) });
  }

  async ouvrir(formation = false): Promise<void> {
    this.changer({ ...FERME, ouvert: true, formation, enCours: true });
    await this.charger(formation);
    this.changer({ enCours: false });
  }

  fermer(): void {
    this.changer(FERME);
  }

  modifierColle(colle: string): void {
    this.changer({ colle, message: null });
  }

  choisirOperateur(operateur: Operateur | ''): void {
    const releve = this.lire().releve;
    const memorisee = operateur && releve ? lireCorrespondance(operateur) : null;
    this.changer({ operateur, ...(releve && memorisee ? { releve: { ...releve, correspondance: memorisee } } : {}) });
  }

  private proposerPaiements(paiements: readonly PaiementLu[]): void {
    const operateur = this.lire().operateur || null;
    const lignes = proposer(paiements, this.repertoire, this.references, operateur);
    const deja = lignes.filter((l) => l.dejaEnregistre).length;
    const sansMembre = lignes.filter((l) => !l.dejaEnregistre && l.membre === null).length;
    const prets = lignes.filter((l) => !l.dejaEnregistre && complete(l)).length;
    const aCompleter = lignes.length - deja - sansMembre - prets;
    this.changer({
      lignes,
      message: lignes.length === 0 ? MESSAGE_RIEN_LU : messageLecture(lignes.length, prets, sansMembre, deja, aCompleter),
    });
  }

  lireColle(): void {
    this.proposerPaiements(lirePaiements(this.lire().colle));
  }

  ouvrirReleve(lignes: readonly (readonly string[])[]): void {
    const op = this.lire().operateur;
    const correspondance = (op && lireCorrespondance(op)) || devinerCorrespondance(lignes[0] ?? []);
    this.changer({ releve: { lignes, correspondance }, message: null });
  }

  changerColonne(colonne: ColonneReleve, indice: number): void {
    const releve = this.lire().releve;
    if (releve) this.changer({ releve: { ...releve, correspondance: { ...releve.correspondance, [colonne]: indice } } });
  }

  lireReleve(): void {
    const { releve, operateur } = this.lire();
    if (!releve) return;
    if (operateur) memoriserCorrespondance(operateur, releve.correspondance);
    this.proposerPaiements(paiementsDuReleve(releve.lignes, releve.correspondance, operateur || null));
  }

  modifierLigne(i: number, changement: ChangementLigne): void {
    const lignes = [...this.lire().lignes];
    let ligne = lignes[i];
    if (!ligne) return;
    const { membre, ...reste } = changement;
    ligne = { ...ligne, ...reste };
    if (membre !== undefined) ligne = avecMembre(ligne, this.repertoire, membre, membre === null ? null : ligne.par ?? 'nom');
    else if (changement.coche === undefined) ligne = { ...ligne, coche: ligne.coche && complete(ligne) };
    if (ligne.dejaEnregistre || !complete(ligne)) ligne = { ...ligne, coche: false };
    lignes[i] = ligne;
    this.changer({ lignes });
  }

  async creerRecus(): Promise<boolean> {
    const e = this.lire();
    if (e.enCours) return false;
    const cochees = e.lignes.filter((l) => l.coche && !l.dejaEnregistre && complete(l));
    if (cochees.length === 0) {
      this.changer({ message: MESSAGE_AUCUNE_LIGNE });
      return false;
    }
    this.changer({ enCours: true });
    const r = await this.services.creerRecus(cochees, this.groupes, e.formation);
    if (!r.ok) {
      this.changer({ enCours: false, message: r.message });
      return false;
    }
    const total = cochees.reduce((s, l) => s + (l.montant ?? 0), 0);
    // The written references are now "déjà enregistré"; the lines left stay for the owner to assign or leave.
    const ecrites = new Set(cochees.map((l) => l.reference));
    this.references = new Set([...this.references, ...ecrites].filter((x): x is string => x !== null));
    this.changer({
      enCours: false,
      lignes: e.lignes.map((l) => (ecrites.has(l.reference) ? { ...l, dejaEnregistre: true, coche: false } : l)),
      message: messageRecusCrees(cochees.length, total),
    });
    return true;
  }
}
