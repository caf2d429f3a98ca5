// What ties the workspace's view to the page: the list as searched and summed for display, the back
// action, the keyboard and the scroll position, and what the shell is told of the view.
import { useEffect, useMemo, useState, type RefObject } from 'react';
import type { ModuleMetier } from '../../catalogue';
import type { VisiteDocuments } from '../../documents/etatDocuments';
import type { Fiche } from '../../store';
import { EVENEMENT_RETOUR_MODULE } from '../shell/retour';
import { estChampSaisie, SELECTEUR_RECOUVREMENT } from './clavier';
import type { EtatEspace } from './etatEspace';
import type { VueEspaceModule } from './etatSaisie';
import { valeursIndicateurs } from './indicateurs';
import type { StoreEspace } from './storeEspace';
import { filtrerAvecIndex, type IndexRecherche } from './tri';

/** Resolves after the next frame has been drawn. */
export function apresAffichage(): Promise<void> {
  return new Promise((ok) => {
    if (typeof requestAnimationFrame !== 'function') return void setTimeout(ok, 0);
    requestAnimationFrame(() => setTimeout(ok, 0));
  });
}

/** The list as searched, filtered and sorted, and the cards summing it once that list is on screen. */
export function useListees(module: ModuleMetier, devise: string, etat: EtatEspace, store: { listeTriee(): IndexRecherche | null }) {
  const fiches = etat.chargees?.fiches ?? null;
  // Sorted and indexed for search by the store, once per load or sort change, and moved by the
  // changed records only when records are stored from elsewhere; a keystroke or a filter change
  // only filters the sorted list.
  const { recherche, filtre } = etat.critere;
  const indexRecherche = store.listeTriee();
  useEffect(() => indexRecherche?.preparer(), [indexRecherche]);
  const listees = useMemo(
    () => (indexRecherche ? filtrerAvecIndex(module, indexRecherche, { recherche, filtre }) : []),
    [module, indexRecherche, recherche, filtre],
  );
  const complet = fiches !== null;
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
  return { listees, complet, indicateurs };
}

/** The back action and the keyboard (Ctrl+N, "/" and Échap) go to the store; the list comes back where it was scrolled. */
export function useFenetreEspace(store: StoreEspace, visite: VisiteDocuments, champRecherche: RefObject<HTMLInputElement | null>, listeAffichee: boolean): void {
  const { lire: lireDocuments, modifier: modifierDocuments } = visite;
  useEffect(() => {
    const retour = (e: Event) => {
      const apercu = { ouvert: lireDocuments().apercu != null, fermer: () => modifierDocuments({ apercu: null }) };
      if (store.retour(apercu)) e.preventDefault();
    };
    const touche = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const ecran = { dansUnChamp: estChampSaisie(e.target), recouvert: document.querySelector(SELECTEUR_RECOUVREMENT) !== null };
      const action = store.clavier(e, ecran);
      if (action === null) return;
      e.preventDefault();
      if (action === 'rechercher') champRecherche.current?.focus();
    };
    window.addEventListener(EVENEMENT_RETOUR_MODULE, retour);
    window.addEventListener('keydown', touche);
    return () => {
      window.removeEventListener(EVENEMENT_RETOUR_MODULE, retour);
      window.removeEventListener('keydown', touche);
    };
  }, [store, lireDocuments, modifierDocuments, champRecherche]);

  useEffect(() => {
    if (!listeAffichee) return;
    const y = store.prendreDefilementRetour();
    if (y !== null) window.requestAnimationFrame(() => window.scrollTo(0, y));
  }, [store, listeAffichee]);
}

interface RappelsVue {
  onVue(vue: VueEspaceModule, titre: string): void;
  onFormulaireModifie(modifie: boolean): void;
}

function titreVue(module: ModuleMetier, vue: VueEspaceModule, edition: boolean): string {
  if (vue === 'formulaire') return `${edition ? 'Modifier' : 'Nouveau'} — ${module.objetCentral}`;
  if (vue === 'fiche') return `Fiche — ${module.objetCentral}`;
  return module.nom;
}

/** The shell names the view in its bar and guards its navigation while a form holds unsaved changes. */
export function useSignauxShell(module: ModuleMetier, vue: VueEspaceModule, edition: boolean, modifie: boolean, rappels: { readonly current: RappelsVue }): void {
  useEffect(() => {
    rappels.current.onVue(vue, titreVue(module, vue, edition));
  }, [vue, module, edition, rappels]);
  useEffect(() => {
    rappels.current.onFormulaireModifie(modifie);
  }, [modifie, rappels]);
  useEffect(() => () => rappels.current.onFormulaireModifie(false), [rappels]);
}
