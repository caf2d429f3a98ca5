// The draw dialog's state and steps: choose the group and the beneficiaries, draw, then write the turns.
import { validerDate } from '../catalogue';
import type { Orientation } from '../documents/preferences';
import type { ResultatStore } from '../store';
import { EtatObservable } from './observable';
import { toursDuTirage, type GroupeTirage, type TourTire } from './planning';
import { graineTirage, lireBeneficiaires, ordreDepuisGraine, texteEntree } from './regle';

export const MESSAGE_AUCUN_GROUPE = "Aucun groupe n'est enregistré dans « Règles & Groupes » : créez d'abord la fiche du groupe.";
export const MESSAGE_CHOISIR_GROUPE = 'Choisissez le groupe dont on tire les tours.';
export const MESSAGE_AUCUN_BENEFICIAIRE = 'Indiquez au moins un bénéficiaire (un nom par ligne).';
export const MESSAGE_NUMEROS = 'Saisissez les numéros annoncés par les membres pendant la séance.';
export const messageRythmeInconnu = (periodicite: string): string =>
  `Le rythme « ${periodicite} » du groupe n'est pas reconnu : choisissez hebdomadaire, bimensuel, mensuel ou journalier dans sa fiche.`;
export const messagePlanningEnregistre = (n: number, groupe: string): string => `Planning enregistré : ${n} tour(s) pour « ${groupe} ».`;

export interface ResultatTirage {
  readonly texte: string;
  readonly graine: string;
  readonly beneficiaires: readonly string[];
  readonly tours: readonly TourTire[];
}

export interface EtatTirage {
  readonly ouvert: boolean;
  readonly groupes: readonly GroupeTirage[];
  readonly groupeId: string;
  readonly beneficiaires: string;
  readonly premiereDate: string;
  readonly numeros: string;
  readonly dateTirage: string;
  readonly tirage: ResultatTirage | null;
  /** Set once the turns are written: the journal fingerprint the minutes print. */
  readonly empreinteJournal: string | null;
  readonly message: string | null;
  readonly enCours: boolean;
  /** Practice mode: turns written as practice records, nothing journalled. */
  readonly formation: boolean;
  readonly apercu: boolean;
  readonly orientation: Orientation;
}

export interface ServicesTirage {
  lireGroupes(formation: boolean): Promise<GroupeTirage[]>;
  lireMembresActifs(formation: boolean): Promise<string[]>;
  /** Writes the turns and the draw's journal entry as one act; gives the journal's printed fingerprint after it. */
  enregistrerTours(groupe: GroupeTirage, tirage: ResultatTirage, formation: boolean): Promise<ResultatStore<{ empreinte: string | null }>>;
  aujourdhui(): string;
}

const FERME: EtatTirage = {
  ouvert: false,
  groupes: [],
  groupeId: '',
  beneficiaires: '',
  premiereDate: '',
  numeros: '',
  dateTirage: '',
  tirage: null,
  empreinteJournal: null,
  message: null,
  enCours: false,
  formation: false,
  apercu: false,
  orientation: 'portrait',
};

export type ChampTirage = 'groupeId' | 'beneficiaires' | 'premiereDate' | 'numeros';

export class DialogueTirage extends EtatObservable<EtatTirage> {
  constructor(private readonly services: ServicesTirage) {
    super(FERME);
  }

  async ouvrir(formation = false): Promise<void> {
    const aujourdhui = this.services.aujourdhui();
    this.changer({ ...FERME, ouvert: true, enCours: true, formation, dateTirage: aujourdhui, premiereDate: aujourdhui });
    const [groupes, membres] = await Promise.all([this.services.lireGroupes(formation), this.services.lireMembresActifs(formation)]);
    if (!this.lire().ouvert) return;
    this.changer({
      groupes,
      groupeId: groupes.length === 1 ? groupes[0]!.id : '',
      beneficiaires: membres.join('\n'),
      enCours: false,
      message: groupes.length === 0 ? MESSAGE_AUCUN_GROUPE : null,
    });
  }

  fermer(): void {
    this.changer(FERME);
  }

  montrerApercu(apercu: boolean): void {
    this.changer({ apercu });
  }

  changerOrientation(orientation: Orientation): void {
    this.changer({ orientation });
  }

  /** Any change after a draw voids it: the printed order must come from what is on screen. */
  modifier(champ: ChampTirage, valeur: string): void {
    if (this.lire().empreinteJournal !== null) return;
    this.changer({ [champ]: valeur, tirage: null, message: null });
  }

  groupe(): GroupeTirage | undefined {
    const e = this.lire();
    return e.groupes.find((g) => g.id === e.groupeId);
  }

  private refus(): string | null {
    const e = this.lire();
    const groupe = this.groupe();
    if (!groupe) return e.groupes.length === 0 ? MESSAGE_AUCUN_GROUPE : MESSAGE_CHOISIR_GROUPE;
    if (lireBeneficiaires(e.beneficiaires).length === 0) return MESSAGE_AUCUN_BENEFICIAIRE;
    const date = validerDate(e.premiereDate);
    if (!date.valide) return `Date du premier tour : ${date.erreur}`;
    if (e.numeros.trim() === '') return MESSAGE_NUMEROS;
    return null;
  }

  async tirer(): Promise<void> {
    const refus = this.refus();
    if (refus) return this.changer({ message: refus, tirage: null });
    const e = this.lire();
    const groupe = this.groupe()!;
    const beneficiaires = lireBeneficiaires(e.beneficiaires);
    const texte = texteEntree({ titreGroupe: groupe.titre, dateTirage: e.dateTirage, numerosAnnonces: e.numeros, beneficiaires });
    this.changer({ enCours: true });
    const graine = await graineTirage(texte);
    const tours = toursDuTirage(groupe, ordreDepuisGraine(graine, beneficiaires).ordre, e.premiereDate.trim());
    if (tours === null) return this.changer({ enCours: false, message: messageRythmeInconnu(groupe.periodicite) });
    this.changer({ enCours: false, message: null, tirage: { texte, graine, beneficiaires, tours } });
  }

  async enregistrer(): Promise<boolean> {
    const e = this.lire();
    const groupe = this.groupe();
    if (!e.tirage || !groupe || e.enCours || e.empreinteJournal !== null) return false;
    this.changer({ enCours: true });
    const r = await this.services.enregistrerTours(groupe, e.tirage, e.formation);
    if (!r.ok) {
      this.changer({ enCours: false, message: r.message });
      return false;
    }
    this.changer({ enCours: false, empreinteJournal: r.valeur.empreinte ?? '', message: messagePlanningEnregistre(e.tirage.tours.length, groupe.titre) });
    return true;
  }
}

