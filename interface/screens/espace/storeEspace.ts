// The workspace's store: its list side (storeListe.ts) and the entry over it — the views, the form
// and its draft, saves, deletions, CSV files and WhatsApp, the back action and the keyboard.
import { REFUS, type DroitsRole } from '../../access/droits';
import { dateDuJour, trouverModule, type ValeursFiche } from '../../catalogue';
import { champPersonneConcernee, nomsRepertoire } from '../../membres/destinataire';
import { rechercherPays } from '../../profil/pays';
import type { Fiche } from '../../store';
import { effacerBrouillon, ecrireBrouillon, lireBrouillon } from '../formulaire/brouillon';
import { actionClavier, type ActionClavier, type EtatClavier, type ToucheClavier } from './clavier';
import { base64Utf8, fichesDuFichier, MESSAGE_CSV_ILLISIBLE, nomFichierCsv, texteCsv, TYPE_CSV } from './csv';
import type { EcrituresModule } from './ecritures';
import type { EffetEspace } from './etatEspace';
import {
  aEcheance,
  fermetureRetour,
  formulaireEdition,
  formulaireNouveau,
  transitionSaisie,
  verifierEnregistrement,
  type ActionSaisie,
} from './etatSaisie';
import { MESSAGE_CREE, MESSAGE_MODIFIE, MESSAGE_NON_APPLIQUE } from './messages';
import type { ServicesSortie } from './services-sortie';
import { StoreListe, type ContexteListe } from './storeListe';
import { messageRestauration, messageSuppression, messageSuppressionAnnulable } from './suppression';
import { partagerFicheWhatsApp } from './whatsapp';

export { SERVICES_ESPACE, type LecturesEspace, type ServiceEspace } from './storeListe';

/** Where a new record's draft is kept between entries; tests give a memory. */
export interface Brouillons {
  lire(moduleId: string, formation: boolean): Record<string, unknown> | null;
  ecrire(moduleId: string, formation: boolean, valeurs: Readonly<Record<string, unknown>>): void;
  effacer(moduleId: string, formation: boolean): void;
}

export const BROUILLONS_LOCAUX: Brouillons = {
  lire: (moduleId, formation) => lireBrouillon(moduleId, formation),
  ecrire: (moduleId, formation, valeurs) => ecrireBrouillon(moduleId, formation, valeurs),
  effacer: (moduleId, formation) => effacerBrouillon(moduleId, formation),
};

/** What the entry needs: the role, the group's profile, where records are written and files saved. */
export interface ContexteSaisie {
  readonly droits: Pick<DroitsRole, 'peutEcrire' | 'peutSupprimer'>;
  readonly devise: string;
  readonly structure: { readonly nomOrganisme?: string; readonly paysCode?: string };
  readonly ecritures: EcrituresModule;
  readonly services: ServicesSortie;
  readonly brouillons: Brouillons;
  /** How far the page is scrolled: the list is brought back there. */
  defilement(): number;
  /** Records were written here: the shell's counts and reminders follow. */
  donneesModifiees(): void;
}

export interface ContexteEspace extends ContexteListe {
  /** Without it the store only reads: a list with nothing to write. */
  readonly saisie?: ContexteSaisie;
}

/** A file the user chose to import. */
export interface FichierChoisi {
  arrayBuffer(): Promise<ArrayBuffer>;
}

export class StoreEspace extends StoreListe<ContexteEspace> {
  /** The groups' cards: each group's rhythm, from which a form's next session follows. */
  private groupes: readonly ValeursFiche[] = [];
  /** Each opening of the form: a read for an earlier one is dropped. */
  private ouverturesFormulaire = 0;

  protected executer(effet: EffetEspace): void {
    const { module, formation } = this.contexte;
    if (effet.type === 'ecrire-brouillon') this.saisieRequise().brouillons.ecrire(module.id, formation, effet.valeurs);
  }

  private saisieRequise(): ContexteSaisie {
    const s = this.contexte.saisie;
    if (!s) throw new Error("L'espace est ouvert sans son contexte d'écriture.");
    return s;
  }

  private saisir(action: ActionSaisie): void {
    this.envoyer({ type: 'saisie', action });
  }

  private indicatif(): string {
    return rechercherPays(this.saisieRequise().structure.paysCode ?? '').indicatif;
  }

  /** Leaving the list: the last report goes, and where it was scrolled is kept for the return. */
  private quitterListe(): void {
    this.envoyer({ type: 'effacer-compte-rendu' });
    const { module, etatsListe } = this.contexte;
    const y = this.saisieRequise().defilement();
    etatsListe.memoriser(module, { defilement: y });
    this.defilementRetour = y;
  }

  revenirListe = (): void => {
    const { module, etatsListe } = this.contexte;
    this.defilementRetour = etatsListe.lire(module).defilement;
    this.saisir({ type: 'liste-revenue' });
  };

  ouvrirNouveau = (): void => {
    const { module, formation } = this.contexte;
    const s = this.saisieRequise();
    if (!s.droits.peutEcrire) return this.afficher(REFUS.creation);
    const formulaire = formulaireNouveau(module, s.brouillons.lire(module.id, formation), this.groupes);
    this.quitterListe();
    this.saisir({ type: 'formulaire-ouvert', formulaire });
    this.preparerFormulaire();
  };

  ouvrirEdition = (fiche: Fiche): void => {
    if (!this.saisieRequise().droits.peutEcrire) return this.afficher(REFUS.modification);
    if (this.lire().saisie.vue === 'liste') this.quitterListe();
    this.saisir({ type: 'formulaire-ouvert', formulaire: formulaireEdition(this.contexte.module, fiche) });
    this.preparerFormulaire();
  };

  ouvrirFiche = (fiche: Fiche): void => {
    this.quitterListe();
    this.saisir({ type: 'fiche-ouverte', fiche });
  };

  changerChamp = (cle: string, valeur: unknown): void =>
    this.saisir({ type: 'champ', module: this.contexte.module, cle, valeur, groupes: this.groupes });

  /** Closes the form or the record: a form with unsaved changes asks first. */
  quitterVue = (): void => {
    const s = this.lire().saisie;
    if (transitionSaisie(s, { type: 'quitter' }).etat.vue === 'liste') return this.revenirListe();
    this.saisir({ type: 'quitter' });
  };

  fermer = (quoi: 'garde' | 'incoherence' | 'suppression' | 'feuille' | 'outils'): void => {
    if (quoi === 'garde') this.saisir({ type: 'garde-fermee' });
    else if (quoi === 'incoherence') this.saisir({ type: 'incoherence-fermee' });
    else if (quoi === 'suppression') this.saisir({ type: 'suppression-fermee' });
    else if (quoi === 'feuille') this.saisir({ type: 'feuille', fiche: null });
    else this.saisir({ type: 'outils-fermes' });
  };

  montrerActions = (fiche: Fiche): void => this.saisir({ type: 'feuille', fiche });

  basculerOutils = (): void => this.saisir({ type: 'basculer-outils' });

  /** The form suggests the directory's members where a record names one, and follows the groups' rhythm. */
  private preparerFormulaire(): void {
    const { module, formation, tablesExternes } = this.contexte;
    const n = ++this.ouverturesFormulaire;
    const toujoursOuvert = () => n === this.ouverturesFormulaire && this.lire().saisie.vue === 'formulaire';
    const champ = champPersonneConcernee(module);
    if (champ)
      void this.lireRepertoire().then((cartes) => {
        if (toujoursOuvert()) this.saisir({ type: 'suggestions-lues', suggestions: { [champ]: nomsRepertoire(cartes) } });
      });
    if (!aEcheance(module)) return;
    void this.lectures.chargerFiches(trouverModule('module2')!, formation, tablesExternes, () => undefined).then((r) => {
      if (!r.ok) return;
      this.groupes = r.fiches;
      if (toujoursOuvert()) this.saisir({ type: 'groupes-lus', groupes: r.fiches });
    });
  }

  /** The members' directory of this mode, as the lists read it: whom a record concerns. */
  lireRepertoire = async (): Promise<readonly ValeursFiche[]> => {
    const { formation, tablesExternes } = this.contexte;
    const r = await this.lectures.chargerFiches(trouverModule('module4')!, formation, tablesExternes, () => undefined);
    return r.ok ? r.fiches : [];
  };

  /** Runs a write with its buttons waiting; a second one asked meanwhile is dropped. */
  private async pendantEcriture(ecrire: () => Promise<void>): Promise<void> {
    if (this.lire().saisie.enCours) return;
    this.saisir({ type: 'en-cours', enCours: true });
    try {
      await ecrire();
    } finally {
      this.saisir({ type: 'en-cours', enCours: false });
    }
  }

  /**
   * Saves the form (or `choix.valeurs`, the form with a status just chosen); `choix.statutConfirme` is
   * the status the user chose to keep though its amounts contradict it.
   */
  enregistrer = async (choix: { valeurs?: Record<string, unknown>; statutConfirme?: string } = {}): Promise<void> => {
    const { formulaire, enCours } = this.lire().saisie;
    if (!formulaire || enCours) return;
    const { module, formation } = this.contexte;
    const s = this.saisieRequise();
    const issue = verifierEnregistrement(module, choix.valeurs ?? formulaire.valeurs, formulaire.id, {
      peutEcrire: s.droits.peutEcrire,
      devise: s.devise,
      indicatif: this.indicatif(),
      statutConfirme: choix.statutConfirme,
    });
    this.saisir({ type: 'verifie', issue });
    if (issue.type === 'refus-droits') return this.afficher(REFUS.enregistrement);
    if (issue.type !== 'ecrire') return;
    await this.pendantEcriture(async () => {
      const r = await s.ecritures.enregistrer(issue.fiche, formulaire.versionBase ?? undefined);
      if (r.statut !== 'acceptee') {
        this.afficher(r.message || MESSAGE_NON_APPLIQUE);
        this.saisir({ type: 'ecriture-refusee', valeurs: issue.valeurs });
        if (r.statut === 'conflit') this.revenirListe();
        return;
      }
      // The draft lives until a new record of its module and mode is saved.
      if (formulaire.id === null) s.brouillons.effacer(module.id, formation);
      this.saisir({ type: 'enregistree', fiche: r.fiche });
      await this.recharger();
      s.donneesModifiees();
      this.revenirListe();
      // Told with the list in view: a key pressed on reading it goes to the list, not the closing form.
      this.afficher(r.message || (formulaire.id !== null ? MESSAGE_MODIFIE : MESSAGE_CREE));
    });
  };

  demanderSuppression = (ids: readonly string[], etiquette: string): void => {
    if (!this.saisieRequise().droits.peutSupprimer) return this.afficher(REFUS.suppression);
    this.saisir({ type: 'suppression-demandee', ids, etiquette });
  };

  confirmerSuppression = async (): Promise<void> => {
    const { suppression, enCours } = this.lire().saisie;
    if (!suppression || enCours) return;
    const s = this.saisieRequise();
    if (!s.droits.peutSupprimer) {
      this.saisir({ type: 'suppression-fermee' });
      return this.afficher(REFUS.suppression);
    }
    await this.pendantEcriture(async () => {
      const r = await s.ecritures.supprimer(suppression.ids);
      const ids = suppression.ids.slice(0, r.ok ? suppression.ids.length : r.supprimes);
      this.saisir({ type: 'suppression-fermee' });
      this.envoyer({ type: 'retirer-selection', ids });
      const { vue, courante } = this.lire().saisie;
      if (courante && ids.includes(courante.id) && vue === 'fiche') this.revenirListe();
      await this.recharger();
      if (ids.length > 0) s.donneesModifiees();
      const annulation = r.ok && s.ecritures.restaurer && r.supprimees && r.supprimees.length > 0 ? r.supprimees : undefined;
      if (annulation) {
        const apresDelai = messageSuppression(ids.length);
        this.envoyer({ type: 'message-annulable', texte: messageSuppressionAnnulable(ids.length), annulation, apresDelai });
      } else this.afficher(r.ok ? messageSuppression(ids.length) : (r.message ?? MESSAGE_NON_APPLIQUE));
    });
  };

  annulerSuppression = async (): Promise<void> => {
    const fiches = this.lire().message?.annulation;
    const s = this.saisieRequise();
    const restaurer = s.ecritures.restaurer?.bind(s.ecritures);
    if (!fiches || !restaurer) return;
    await this.pendantEcriture(async () => {
      const r = await restaurer(fiches);
      await this.recharger();
      if (r.ok && r.restaurees > 0) s.donneesModifiees();
      this.afficher(r.ok ? messageRestauration(r.restaurees, r.dejaPresentes) : r.message);
    });
  };

  /** The listed records, in list order, saved as a CSV file. */
  exporterCsv = async (listees: readonly Fiche[]): Promise<void> => {
    const { module } = this.contexte;
    const base64 = base64Utf8(texteCsv(module, listees));
    const r = await this.saisieRequise().services.enregistrerFichier(nomFichierCsv(module, dateDuJour()), TYPE_CSV, base64, false);
    this.afficher(r.ok ? `${listees.length} ligne(s) CSV exportée(s). ${r.message}` : r.message);
  };

  /** Each line of the file becomes a new record; a refused write stops there, what was written before stays. */
  importerCsv = async (fichier: FichierChoisi | undefined): Promise<void> => {
    if (!fichier) return;
    const s = this.saisieRequise();
    if (!s.droits.peutEcrire) return this.afficher(REFUS.importCsv);
    let ecrites = 0;
    let message: string;
    try {
      const lu = fichesDuFichier(this.contexte.module, await fichier.arrayBuffer());
      if (!lu.ok) return this.afficher(lu.message);
      message = '';
      for (const fiche of lu.fiches) {
        const r = await s.ecritures.enregistrer(fiche);
        if (r.statut !== 'acceptee') {
          message = MESSAGE_CSV_ILLISIBLE;
          break;
        }
        ecrites++;
      }
      if (message === '') message = `${ecrites} ligne(s) importée(s) depuis le fichier CSV.`;
    } catch {
      message = MESSAGE_CSV_ILLISIBLE;
    }
    await this.recharger();
    if (ecrites > 0) s.donneesModifiees();
    this.afficher(message);
  };

  partagerWhatsApp = async (fiche: ValeursFiche): Promise<void> => {
    const s = this.saisieRequise();
    const r = await partagerFicheWhatsApp({
      structure: s.structure,
      module: this.contexte.module,
      fiche,
      devise: s.devise,
      repertoire: this.lireRepertoire,
      ouvrirWhatsApp: (texte, destinataire) => s.services.ouvrirWhatsApp(texte, destinataire),
    });
    this.afficher(r.message);
  };

  /** A module's own action wrote (or failed to): its records leave the selection and the list reloads. */
  actionMetierEcrite = async (texte: string, ok: boolean): Promise<void> => {
    this.afficher(texte);
    if (!ok) return;
    this.envoyer({ type: 'retirer-selection', ids: [...this.lire().selection] });
    await this.recharger();
    this.saisieRequise().donneesModifiees();
  };

  /** The back action closes what is open, innermost first; false on the bare list, where it is the shell's. */
  retour(apercu: { readonly ouvert: boolean; fermer(): void }): boolean {
    const fermeture = fermetureRetour(this.lire().saisie, apercu.ouvert);
    if (fermeture === null) return false;
    if (fermeture === 'apercu') apercu.fermer();
    else if (fermeture === 'vue') this.quitterVue();
    else this.fermer(fermeture);
    return true;
  }

  /** Ctrl+N and Échap act here; "/" is answered for the view to focus its search. */
  clavier(touche: ToucheClavier, ecran: Pick<EtatClavier, 'dansUnChamp' | 'recouvert'>): ActionClavier | null {
    const peutEcrire = this.saisieRequise().droits.peutEcrire;
    const action = actionClavier(touche, { ...ecran, vue: this.lire().saisie.vue, peutEcrire });
    if (action === 'nouvelle-fiche') this.ouvrirNouveau();
    else if (action === 'fermer') this.quitterVue();
    return action;
  }
}
