// The module workspace: indicators, the record list, the detail view and the entry form of one module.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ChangeEvent } from 'react';
import { REFUS, type DroitsRole } from '../../access/droits';
import {
  appliquerCalculs,
  coherenceStatut,
  dateDuJour,
  prochaineSeance,
  rythmeDuGroupe,
  texteDe,
  trouverModule,
  valeursInitiales,
  verifierChamp,
  verifierFiche,
  type CoherenceStatut,
  type ModuleMetier,
  type ValeursFiche,
} from '../../catalogue';
import type { Fiche } from '../../store';
import { ContexteVisiteDocuments, useVisiteDocuments } from '../../documents/etatDocuments';
import type { ResultatSortie } from '../../host/sorties';
import { rechercherPays } from '../../profil/pays';
import { telephonesUniformes } from '../../profil/telephone';
import { useEnVue } from '../shell/enVue';
import { EVENEMENT_RETOUR_MODULE } from '../shell/retour';
import { DialogueIncoherence, DialogueProtectionSaisie, Formulaire } from '../formulaire/Formulaire';
import { ecrireBrouillon, effacerBrouillon, lireBrouillon, valeursNouvelleFiche } from '../formulaire/brouillon';
import { TYPE_CSV, base64Utf8, decoderUtf8, fichesDepuisCsv, lireLignesCsv, MESSAGE_CSV_ILLISIBLE, nomFichierCsv, texteCsv } from './csv';
import type { RevisionDonnees } from './changements';
import type { EcrituresModule } from './ecritures';
import { etatsListeDe, type EtatsListe } from './etat-liste';
import { lignesAvance as lignesLuesAvance } from './etatEspace';
import { StoreEspace, type LecturesEspace } from './storeEspace';
import { ligneCompte, valeursIndicateurs } from './indicateurs';
import { chargerFiches, chargerPremiereTranche, type TablesExternes } from './lecture';
import { libelleFiche } from './libelle-fiche';
import { MESSAGE_CHARGEMENT, MESSAGE_CREE, MESSAGE_MODIFIE, MESSAGE_NON_APPLIQUE } from './messages';
import { LIGNES_PREMIERE_LECTURE } from './ListeModule';
import { VueListe } from './VueListe';
import { DOCUMENTS_ESPACE, type ContexteDocuments, type DocumentsEspace } from './outils-documents';
import { actionClavier, estChampSaisie, SELECTEUR_RECOUVREMENT } from './clavier';
import {
  etiquetteFicheCourante,
  messageRestauration,
  messageSuppression,
  messageSuppressionAnnulable,
} from './suppression';
import { filtrerAvecIndex } from './tri';
import { ConfirmationSuppression, FeuilleActions, VueFiche } from './VueFiche';
import { champPersonneConcernee, nomsRepertoire } from '../../membres/destinataire';
import { partagerFicheWhatsApp } from './whatsapp';
import { DialoguesMetier } from '../actions-metier/ActionsMetier';
import './espace.css';

export type VueEspaceModule = 'liste' | 'formulaire' | 'fiche';

/** The output services the workspace saves files and opens WhatsApp with. */
export interface ServicesSortie {
  enregistrerFichier(nom: string, type: string, base64: string, ouvrirApres?: boolean): Promise<ResultatSortie>;
  ouvrirWhatsApp(texte: string, destinataire: string | null): Promise<ResultatSortie>;
}

export interface PropsEspace {
  readonly module: ModuleMetier;
  readonly droits: DroitsRole;
  readonly devise: string;
  readonly structure: { readonly nomOrganisme?: string; readonly paysCode?: string };
  readonly formation: boolean;
  /** Whether the phone layout is active (the shell's rule). */
  readonly telephone: boolean;
  /** Where the list states of the session are kept; the workspace keeps its own without one. */
  readonly etatsListe?: EtatsListe;
  readonly ecritures: EcrituresModule;
  readonly services: ServicesSortie;
  readonly tablesExternes?: TablesExternes;
  /** Changes when records were stored from elsewhere (a collaborator's change pulled by the team console). */
  readonly revisionDonnees?: RevisionDonnees;
  readonly documents?: DocumentsEspace;
  readonly onDonneesModifiees: () => void;
  readonly onFormulaireModifie: (modifie: boolean) => void;
  readonly onVue: (vue: VueEspaceModule, titre: string) => void;
  readonly onEntrainer: () => void;
}

interface EtatFormulaire {
  readonly valeurs: Record<string, unknown>;
  readonly id: string | null;
  readonly versionBase: number | null;
  readonly erreurs: Readonly<Record<string, string>>;
  /** Counts the saves refused for field errors: each brings the first of them into view. */
  readonly refus: number;
  /** Whether "Prochaine séance" follows the session date and the group's rhythm (until typed into). */
  readonly echeanceAuto: boolean;
  readonly modifie: boolean;
}

interface SuppressionEnAttente {
  readonly ids: readonly string[];
  readonly etiquette: string;
}

export { MESSAGE_AUCUN_RESULTAT, MESSAGE_CHARGEMENT, MESSAGE_CREE, MESSAGE_MODIFIE, MESSAGE_NON_APPLIQUE } from './messages';

/** Resolves after the next frame has been drawn. */
function apresAffichage(): Promise<void> {
  return new Promise((ok) => {
    if (typeof requestAnimationFrame !== 'function') return void setTimeout(ok, 0);
    requestAnimationFrame(() => setTimeout(ok, 0));
  });
}

const CLE_ECHEANCE = 'date_echeance';

/** Modules whose records carry a session date, its group and the next session. */
const aEcheance = (module: ModuleMetier): boolean =>
  ['date_seance', 'nom_groupe', CLE_ECHEANCE].every((cle) => module.champs.some((c) => c.cle === cle));

/** The values with the next session the session date and the group's rhythm give (unchanged when the date is not a real one). */
function avecEcheance(valeurs: Record<string, unknown>, groupes: readonly ValeursFiche[]): Record<string, unknown> {
  const suivante = prochaineSeance(texteDe(valeurs.date_seance), rythmeDuGroupe(groupes, texteDe(valeurs.nom_groupe)));
  return suivante === null ? valeurs : { ...valeurs, [CLE_ECHEANCE]: suivante };
}

const LECTURES: LecturesEspace = {
  chargerFiches,
  chargerPremiereTranche: (module, formation, critere) => chargerPremiereTranche(module, formation, critere, LIGNES_PREMIERE_LECTURE),
  apresAffichage,
};

function titreVue(module: ModuleMetier, vue: VueEspaceModule, edition: boolean): string {
  if (vue === 'formulaire') return `${edition ? 'Modifier' : 'Nouveau'} — ${module.objetCentral}`;
  if (vue === 'fiche') return `Fiche — ${module.objetCentral}`;
  return module.nom;
}

export function EspaceModuleVue(p: PropsEspace) {
  const { module, droits, devise, formation, telephone } = p;
  const indicatif = rechercherPays(p.structure.paysCode ?? '').indicatif;
  const documents = p.documents ?? DOCUMENTS_ESPACE;
  const [etatsPropres] = useState(() => {
    const memoire = new Map<string, unknown>();
    return etatsListeDe(() => memoire);
  });
  const etatsListe = p.etatsListe ?? etatsPropres;
  const [vue, setVue] = useState<VueEspaceModule>('liste');
  const contexteEspace = { module, formation, tablesExternes: p.tablesExternes, etatsListe };
  const [store] = useState(() => new StoreEspace(contexteEspace, LECTURES, p.revisionDonnees));
  store.definirContexte(contexteEspace);
  const etatEspace = useSyncExternalStore(store.abonner, store.lire);
  const { chargees, critere: etatListe, selection, message } = etatEspace;
  const fiches = chargees?.fiches ?? null;
  const visite = useVisiteDocuments(module.id);
  const { lire: lireDocuments, modifier: modifierDocuments, recommencer: recommencerDocuments } = visite;
  const [formulaire, setFormulaire] = useState<EtatFormulaire | null>(null);
  const [garde, setGarde] = useState(false);
  const [incoherence, setIncoherence] = useState<Extract<CoherenceStatut, { coherent: false }> | null>(null);
  const [suppression, setSuppression] = useState<SuppressionEnAttente | null>(null);
  const refMessage = useEnVue<HTMLDivElement>(message?.n);
  const [courante, setCourante] = useState<Fiche | null>(null);
  const [feuille, setFeuille] = useState<Fiche | null>(null);
  const [outilsOuverts, setOutilsOuverts] = useState(false);
  const [enCours, setEnCours] = useState(false);
  const groupes = useRef<readonly ValeursFiche[]>([]);
  const champRecherche = useRef<HTMLInputElement>(null);
  const defilementRetour = useRef<number | null>(null);
  const rappels = useRef(p);
  rappels.current = p;

  const afficher = store.afficher;
  const recharger = store.recharger;
  useEffect(() => {
    store.demarrer();
    return () => store.arreter();
  }, [store]);

  // A new module or mode starts from its list, with the list state it was left in.
  useEffect(() => {
    setVue('liste');
    setFormulaire(null);
    setSuppression(null);
    setCourante(null);
    setFeuille(null);
    setGarde(false);
    if (lireDocuments().moduleId !== module.id) recommencerDocuments(module.id);
    defilementRetour.current = etatsListe.lire(module).defilement;
    void store.ouvrir();
  }, [store, module, formation, lireDocuments, recommencerDocuments, etatsListe]);

  // The snapshot of a collaborator's phone changes under the workspace: reload with it.
  useEffect(() => {
    if (p.tablesExternes && !formation) void store.recharger();
  }, [store, p.tablesExternes, formation]);

  // Records stored by the team console: taken in place or reloaded; an open form is left alone.
  useEffect(() => store.recevoirRevision(p.revisionDonnees), [store, p.revisionDonnees]);

  const edition = formulaire?.id != null;
  useEffect(() => {
    rappels.current.onVue(vue, titreVue(module, vue, edition));
  }, [vue, module, edition]);
  const modifie = vue === 'formulaire' && formulaire?.modifie === true;
  useEffect(() => {
    rappels.current.onFormulaireModifie(modifie);
  }, [modifie]);
  useEffect(() => () => rappels.current.onFormulaireModifie(false), []);

  // Coming back to the list returns to where the reader was.
  useEffect(() => {
    if (vue !== 'liste' || fiches === null || defilementRetour.current === null) return;
    const y = defilementRetour.current;
    defilementRetour.current = null;
    window.requestAnimationFrame(() => window.scrollTo(0, y));
  }, [vue, fiches]);

  // Sorted and indexed for search by the store, once per load or sort change, and moved by the
  // changed records only when records are stored from elsewhere; a keystroke or a filter change
  // only filters the sorted list.
  const { recherche, filtre } = etatListe;
  const indexRecherche = store.listeTriee();
  useEffect(() => indexRecherche?.preparer(), [indexRecherche]);
  const listees = useMemo(
    () => (indexRecherche ? filtrerAvecIndex(module, indexRecherche, { recherche, filtre }) : []),
    [module, indexRecherche, recherche, filtre],
  );
  // Until the whole load lands, the rows read ahead are shown while the criteria are theirs.
  const complet = fiches !== null;
  const lignesAvance = lignesLuesAvance(etatEspace);
  const effacerCompteRendu = () => store.envoyer({ type: 'effacer-compte-rendu' });

  const quitterListe = () => {
    effacerCompteRendu();
    etatsListe.memoriser(module, { defilement: window.scrollY });
    defilementRetour.current = window.scrollY;
  };

  const revenirListe = () => {
    setVue('liste');
    setFormulaire(null);
    setGarde(false);
    defilementRetour.current = etatsListe.lire(module).defilement;
  };

  const ouvrirNouveau = () => {
    if (!droits.peutEcrire) return afficher(REFUS.creation);
    const initiales = appliquerCalculs(module, valeursInitiales(module));
    const brouillon = lireBrouillon(module.id, formation);
    let valeurs = appliquerCalculs(module, valeursNouvelleFiche(module.champs.map((c) => c.cle), initiales, brouillon));
    // A draft's next session that is not the one its session date gives was typed: it stays.
    const calculee = avecEcheance(valeurs, groupes.current);
    const gardee = texteDe(brouillon?.[CLE_ECHEANCE]).trim();
    const echeanceAuto = aEcheance(module) && (gardee === '' || gardee === calculee[CLE_ECHEANCE]);
    if (echeanceAuto) valeurs = calculee;
    quitterListe();
    setFormulaire({ valeurs, id: null, versionBase: null, erreurs: {}, refus: 0, echeanceAuto, modifie: false });
    setVue('formulaire');
  };

  const ouvrirEdition = (fiche: Fiche) => {
    if (!droits.peutEcrire) return afficher(REFUS.modification);
    const valeurs: Record<string, unknown> = {};
    for (const c of module.champs) valeurs[c.cle] = fiche[c.cle] ?? '';
    const version = typeof fiche.version_enregistrement === 'number' ? fiche.version_enregistrement : 1;
    if (vue === 'liste') quitterListe();
    setFormulaire({ valeurs, id: fiche.id, versionBase: version, erreurs: {}, refus: 0, echeanceAuto: false, modifie: false });
    setFeuille(null);
    setVue('formulaire');
  };

  const ouvrirFiche = (fiche: Fiche) => {
    quitterListe();
    setCourante(fiche);
    setFeuille(null);
    setVue('fiche');
  };

  const changerChamp = (cle: string, valeur: unknown) => {
    setFormulaire((f) => {
      if (!f) return f;
      const echeanceAuto = f.echeanceAuto && cle !== CLE_ECHEANCE;
      let valeurs = appliquerCalculs(module, { ...f.valeurs, [cle]: valeur });
      if (echeanceAuto) valeurs = avecEcheance(valeurs, groupes.current);
      if (f.id === null) ecrireBrouillon(module.id, formation, valeurs);
      // An error goes as soon as its field holds a value that may be saved; none is added while typing.
      const champ = module.champs.find((c) => c.cle === cle);
      let erreurs = f.erreurs;
      if (erreurs[cle] && champ && verifierChamp(champ, valeur) === undefined) {
        const autres = { ...erreurs };
        delete autres[cle];
        erreurs = autres;
      }
      return { ...f, valeurs, erreurs, echeanceAuto, modifie: true };
    });
  };

  const quitterVue = () => {
    if (vue === 'formulaire' && formulaire?.modifie) setGarde(true);
    else revenirListe();
  };

  /**
   * Saves the form (or `choix.valeurs`, the form with a status just chosen); `choix.statutConfirme` is
   * the status the user chose to keep though its amounts contradict it.
   */
  const enregistrer = async (choix: { valeurs?: Record<string, unknown>; statutConfirme?: string } = {}) => {
    if (!formulaire || enCours) return;
    setIncoherence(null);
    if (!droits.peutEcrire) {
      setGarde(false);
      return afficher(REFUS.enregistrement);
    }
    const valeurs = appliquerCalculs(module, choix.valeurs ?? formulaire.valeurs);
    const verification = verifierFiche(module, valeurs);
    if (!verification.ok) {
      setFormulaire({ ...formulaire, valeurs, erreurs: verification.erreurs, refus: formulaire.refus + 1 });
      setGarde(false);
      return;
    }
    const coherence = coherenceStatut(module, valeurs, devise);
    if (!coherence.coherent && coherence.statut !== choix.statutConfirme) {
      setGarde(false);
      setIncoherence(coherence);
      return;
    }
    const fiche: Record<string, unknown> = { ...telephonesUniformes(module.champs, valeurs, indicatif), est_exemple: false };
    if (formulaire.id !== null) fiche.id = formulaire.id;
    setEnCours(true);
    try {
      const r = await p.ecritures.enregistrer(fiche, formulaire.versionBase ?? undefined);
      if (r.statut !== 'acceptee') {
        afficher(r.message || MESSAGE_NON_APPLIQUE);
        setGarde(false);
        setFormulaire({ ...formulaire, valeurs, erreurs: {} });
        if (r.statut === 'conflit') revenirListe();
        return;
      }
      if (formulaire.id === null) effacerBrouillon(module.id, formation);
      setCourante(r.fiche);
      await recharger();
      rappels.current.onDonneesModifiees();
      revenirListe();
      // Told with the list in view: a key pressed on reading it goes to the list, not the closing form.
      afficher(r.message || (formulaire.id !== null ? MESSAGE_MODIFIE : MESSAGE_CREE));
    } finally {
      setEnCours(false);
    }
  };

  const demanderSuppression = (ids: readonly string[], etiquette: string) => {
    if (!droits.peutSupprimer) return afficher(REFUS.suppression);
    setFeuille(null);
    setSuppression({ ids, etiquette });
  };

  const confirmerSuppression = async () => {
    if (!suppression || enCours) return;
    if (!droits.peutSupprimer) {
      setSuppression(null);
      return afficher(REFUS.suppression);
    }
    setEnCours(true);
    try {
      const r = await p.ecritures.supprimer(suppression.ids);
      const ids = suppression.ids.slice(0, r.ok ? suppression.ids.length : r.supprimes);
      setSuppression(null);
      store.envoyer({ type: 'retirer-selection', ids });
      if (courante && ids.includes(courante.id) && vue === 'fiche') revenirListe();
      await recharger();
      if (ids.length > 0) rappels.current.onDonneesModifiees();
      const annulation = r.ok && p.ecritures.restaurer && r.supprimees && r.supprimees.length > 0 ? r.supprimees : undefined;
      if (annulation) {
        const apresDelai = messageSuppression(ids.length);
        store.envoyer({ type: 'message-annulable', texte: messageSuppressionAnnulable(ids.length), annulation, apresDelai });
      } else afficher(r.ok ? messageSuppression(ids.length) : (r.message ?? MESSAGE_NON_APPLIQUE));
    } finally {
      setEnCours(false);
    }
  };

  const annulerSuppression = async () => {
    const fiches = message?.annulation;
    if (!fiches || !p.ecritures.restaurer || enCours) return;
    setEnCours(true);
    try {
      const r = await p.ecritures.restaurer(fiches);
      await recharger();
      if (r.ok && r.restaurees > 0) rappels.current.onDonneesModifiees();
      afficher(r.ok ? messageRestauration(r.restaurees, r.dejaPresentes) : r.message);
    } finally {
      setEnCours(false);
    }
  };

  const exporterCsv = async () => {
    const n = listees.length;
    const r = await p.services.enregistrerFichier(nomFichierCsv(module, dateDuJour()), TYPE_CSV, base64Utf8(texteCsv(module, listees)), false);
    afficher(r.ok ? `${n} ligne(s) CSV exportée(s). ${r.message}` : r.message);
  };

  const importerCsv = async (e: ChangeEvent<HTMLInputElement>) => {
    const fichier = e.target.files?.[0];
    e.target.value = '';
    if (!fichier) return;
    if (!droits.peutEcrire) return afficher(REFUS.importCsv);
    let ecrites = 0;
    let message: string;
    try {
      const texte = decoderUtf8(await fichier.arrayBuffer());
      if (!texte.ok) return afficher(texte.message);
      const lu = lireLignesCsv(texte.texte);
      if (!lu.ok) return afficher(lu.message);
      message = '';
      for (const fiche of fichesDepuisCsv(module, lu.lignes)) {
        const r = await p.ecritures.enregistrer(fiche);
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
    // Whatever was written before a failure stays, and is shown.
    await recharger();
    if (ecrites > 0) rappels.current.onDonneesModifiees();
    afficher(message);
  };

  // The members' directory of this mode, as the lists read it: whom a record concerns.
  const lireRepertoire = useCallback(async (): Promise<readonly ValeursFiche[]> => {
    const r = await chargerFiches(trouverModule('module4')!, formation, rappels.current.tablesExternes);
    return r.ok ? r.fiches : [];
  }, [formation]);

  // The form suggests the directory's members where a record names one.
  const [suggestions, setSuggestions] = useState<Readonly<Record<string, readonly string[]>>>({});
  const formulaireOuvert = vue === 'formulaire';
  useEffect(() => {
    const champ = champPersonneConcernee(module);
    if (!formulaireOuvert || !champ) return setSuggestions({});
    let actif = true;
    void lireRepertoire().then((cartes) => {
      if (actif) setSuggestions({ [champ]: nomsRepertoire(cartes) });
    });
    return () => {
      actif = false;
    };
  }, [formulaireOuvert, module, lireRepertoire]);

  // The groups' cards give each group's rhythm, from which the next session follows.
  useEffect(() => {
    if (!formulaireOuvert || !aEcheance(module)) return;
    let actif = true;
    void chargerFiches(trouverModule('module2')!, formation, rappels.current.tablesExternes).then((r) => {
      if (!actif || !r.ok) return;
      groupes.current = r.fiches;
      setFormulaire((f) => (f?.echeanceAuto ? { ...f, valeurs: avecEcheance(f.valeurs, r.fiches) } : f));
    });
    return () => {
      actif = false;
    };
  }, [formulaireOuvert, module, formation]);

  const partagerWhatsApp = async (fiche: ValeursFiche) => {
    const r = await partagerFicheWhatsApp({
      structure: p.structure,
      module,
      fiche,
      devise,
      repertoire: lireRepertoire,
      ouvrirWhatsApp: (texte, destinataire) => p.services.ouvrirWhatsApp(texte, destinataire),
    });
    afficher(r.message);
  };

  // The back action closes what is open, innermost first; on the bare list it is the shell's.
  const etatRetour = useRef({ incoherence, garde, outilsOuverts, suppression, feuille, vue, quitterVue });
  etatRetour.current = { incoherence, garde, outilsOuverts, suppression, feuille, vue, quitterVue };
  useEffect(() => {
    const retour = (e: Event) => {
      const s = etatRetour.current;
      if (s.incoherence) setIncoherence(null);
      else if (s.garde) setGarde(false);
      else if (s.outilsOuverts) setOutilsOuverts(false);
      else if (s.suppression) setSuppression(null);
      else if (lireDocuments().apercu) modifierDocuments({ apercu: null });
      else if (s.feuille) setFeuille(null);
      else if (s.vue !== 'liste') s.quitterVue();
      else return;
      e.preventDefault();
    };
    window.addEventListener(EVENEMENT_RETOUR_MODULE, retour);
    return () => window.removeEventListener(EVENEMENT_RETOUR_MODULE, retour);
  }, [lireDocuments, modifierDocuments]);

  // The keyboard: Ctrl+N, "/" and Échap (see clavier.ts).
  const etatClavier = useRef({ vue, peutEcrire: droits.peutEcrire, ouvrirNouveau, quitterVue });
  etatClavier.current = { vue, peutEcrire: droits.peutEcrire, ouvrirNouveau, quitterVue };
  useEffect(() => {
    const touche = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const s = etatClavier.current;
      const action = actionClavier(e, {
        vue: s.vue,
        peutEcrire: s.peutEcrire,
        dansUnChamp: estChampSaisie(e.target),
        recouvert: document.querySelector(SELECTEUR_RECOUVREMENT) !== null,
      });
      if (action === null) return;
      e.preventDefault();
      if (action === 'nouvelle-fiche') s.ouvrirNouveau();
      else if (action === 'rechercher') champRecherche.current?.focus();
      else s.quitterVue();
    };
    window.addEventListener('keydown', touche);
    return () => window.removeEventListener('keydown', touche);
  }, []);

  const ctxDocuments: ContexteDocuments = {
    module,
    devise,
    telephone,
    afficherMessage: afficher,
    partagerWhatsApp: (fiche) => void partagerWhatsApp(fiche),
  };
  const lectureSeule = !droits.peutEcrire;
  // A module's own actions write several records at once: only where they are stored here.
  const actionsMetier = droits.peutEcrire && !p.tablesExternes;
  const apresActionMetier = async (texte: string, ok: boolean) => {
    afficher(texte);
    if (!ok) return;
    store.envoyer({ type: 'retirer-selection', ids: [...selection] });
    await recharger();
    rappels.current.onDonneesModifiees();
  };
  // The selection's documents hold the listed selected records, in the list's order.
  const selectionnees = useMemo(() => (selection.size > 0 ? listees.filter((f) => selection.has(f.id)) : []), [listees, selection]);
  // The cards sum every listed record: a keystroke draws the list and its count first, the cards
  // once that frame is on screen (a deferred render would run before it and hold it back).
  const [sommees, setSommees] = useState<readonly Fiche[] | null>(null);
  useEffect(() => {
    // Sums of an earlier load (another module's) are never shown beside this one's list.
    if (!complet) return setSommees(null);
    let actif = true;
    void apresAffichage().then(() => {
      if (actif) setSommees(listees);
    });
    return () => {
      actif = false;
    };
  }, [complet, listees]);
  const listeesIndicateurs = complet ? sommees : null;
  const indicateurs = useMemo(
    () =>
      listeesIndicateurs
        ? valeursIndicateurs(module, listeesIndicateurs, devise)
        : module.indicateurs.map((i) => ({ libelle: i.libelle, valeur: '…' })),
    [module, listeesIndicateurs, devise],
  );

  return (
    <ContexteVisiteDocuments.Provider value={visite}>
    <section className="kovali-espace" data-testid={`module-${module.id}`} aria-labelledby={`titre-${module.id}`}>
      {/* A form has one way out, its own "Annuler" beside "Enregistrer": the bar only names it. */}
      {vue !== 'liste' && (
        <div className="kovali-barre-contextuelle" data-testid="barre-contextuelle-module">
          {vue === 'fiche' && (
            <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-retour-vue-module" onClick={quitterVue}>
              ← Retour
            </button>
          )}
          <strong>
            {vue === 'formulaire' ? (edition ? 'Modifier' : 'Nouveau') : 'Fiche'} · {module.objetCentral}
          </strong>
          {vue === 'fiche' && (
            <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="btn-fermer-vue-module" onClick={quitterVue}>
              Fermer
            </button>
          )}
        </div>
      )}

      <header className="kovali-espace-entete">
        <div>
          <h2 id={`titre-${module.id}`}>{module.nom}</h2>
          {vue === 'liste' && complet && <p className="kovali-compte-ligne">{ligneCompte(listees, lectureSeule)}</p>}
          {vue === 'liste' && lignesAvance && <p className="kovali-compte-ligne">{MESSAGE_CHARGEMENT}</p>}
        </div>
        {vue === 'fiche' && !telephone && (
          <button type="button" className="kovali-bouton-secondaire" onClick={quitterVue}>
            Retour à la liste
          </button>
        )}
      </header>

      {message && (
        <div className="kovali-message-info" role="status" data-testid="message-info-module" key={message.n} ref={refMessage}>
          <span>{message.texte}</span>
          {message.annulation && (
            <button type="button" className="kovali-bouton-annuler-suppression" data-testid="annuler-suppression" disabled={enCours} onClick={() => void annulerSuppression()}>
              Annuler
            </button>
          )}
          <button type="button" aria-label="Fermer le message" onClick={() => store.envoyer({ type: 'fermer-message' })}>
            Fermer
          </button>
        </div>
      )}

      {vue === 'liste' && (
        <VueListe
          module={module}
          devise={devise}
          indicatif={indicatif}
          telephone={telephone}
          droits={droits}
          documents={documents}
          ctxDocuments={ctxDocuments}
          formation={formation}
          actionsMetier={actionsMetier}
          afficher={afficher}
          indicateurs={indicateurs}
          etat={etatEspace}
          listees={listees}
          lignesAvance={lignesAvance}
          selectionnees={selectionnees}
          outilsOuverts={outilsOuverts}
          basculerOutils={() => setOutilsOuverts((o) => !o)}
          champRecherche={champRecherche}
          defilementVise={defilementRetour.current ?? 0}
          store={store}
          actions={{ importerCsv, exporterCsv, ouvrirNouveau, demanderSuppression, ouvrirFiche, ouvrirEdition, montrerActions: setFeuille }}
        />
      )}

      {vue === 'formulaire' && formulaire && (
        <Formulaire
          module={module}
          devise={devise}
          valeurs={formulaire.valeurs}
          erreurs={formulaire.erreurs}
          refus={formulaire.refus}
          suggestions={suggestions}
          edition={edition}
          formation={formation}
          enCours={enCours}
          onChange={changerChamp}
          onEnregistrer={() => void enregistrer()}
          onAnnuler={quitterVue}
          onEntrainer={() => rappels.current.onEntrainer()}
        />
      )}

      {vue === 'fiche' && courante && (
        <VueFiche
          module={module}
          fiche={courante}
          devise={devise}
          indicatif={indicatif}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onSupprimer={() => demanderSuppression([courante.id], etiquetteFicheCourante(module.objetCentral))}
          onModifier={() => ouvrirEdition(courante)}
          onWhatsApp={() => void partagerWhatsApp(courante)}
          outils={documents.outilsFiche?.({ ...ctxDocuments, fiche: courante })}
        />
      )}

      {feuille && (
        <FeuilleActions
          module={module}
          etiquette={libelleFiche(feuille)}
          peutEcrire={droits.peutEcrire}
          peutSupprimer={droits.peutSupprimer}
          onFermer={() => setFeuille(null)}
          onOuvrir={() => ouvrirFiche(feuille)}
          onModifier={() => ouvrirEdition(feuille)}
          onSupprimer={() => demanderSuppression([feuille.id], libelleFiche(feuille))}
          actionsDocuments={documents.actionsLigne?.({ ...ctxDocuments, fiche: feuille, fermer: () => setFeuille(null) })}
        />
      )}

      {suppression && (
        <ConfirmationSuppression
          etiquette={suppression.etiquette}
          enCours={enCours}
          onAnnuler={() => setSuppression(null)}
          onConfirmer={() => void confirmerSuppression()}
        />
      )}

      {incoherence && formulaire && (
        <DialogueIncoherence
          incoherence={incoherence}
          onRevenir={() => setIncoherence(null)}
          onConfirmer={() => void enregistrer({ statutConfirme: incoherence.statut })}
          onProposer={() => void enregistrer({ valeurs: { ...formulaire.valeurs, statut: incoherence.propose } })}
        />
      )}

      {garde && (
        <DialogueProtectionSaisie
          onContinuer={() => setGarde(false)}
          onAbandonner={revenirListe}
          onEnregistrer={() => void enregistrer()}
        />
      )}

      {documents.apercu?.(ctxDocuments)}
      <DialoguesMetier module={module} devise={devise} telephone={telephone} onEcrit={(texte, ok) => void apresActionMetier(texte, ok)} />
    </section>
    </ContexteVisiteDocuments.Provider>
  );
}

