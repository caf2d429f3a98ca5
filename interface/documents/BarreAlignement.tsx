// The alignment toolbar: edits the module's table settings, shared by the on-screen list and the
// list documents. Cells are picked on the list itself (click in the mode, double-click any time).
import { useEffect } from 'react';
import type { CSSProperties } from 'react';
import { texteDe } from '../catalogue';
import type { ModuleMetier, ValeursFiche } from '../catalogue';
import { useDocumentsVisite } from './etatDocuments';
import { styleCellule } from './presentation';
import type { CibleAlignement, Portee, VisiteDocuments } from './etatDocuments';
import {
  LIGNE_ENTETE,
  alignementEffectif,
  cleCellule,
  compterPersonnalisations,
  definirCellule,
  definirColonne,
  definirDensite,
  enregistrerReglagesTableau,
  reinitialiserReglages,
} from './preferences';
import type { AlignementPartiel, ReglagesTableau } from './preferences';

function stocker(visite: VisiteDocuments, moduleId: string, reglages: ReglagesTableau): void {
  visite.modifier({ reglages: enregistrerReglagesTableau(moduleId, reglages) });
}

export interface AttributsCellule {
  'data-cell-key': string;
  'data-col-key'?: string;
  'data-align-h': string;
  'data-align-v': string;
  'data-align-pad': string;
  style: CSSProperties;
  className?: string;
}

/** Attributes and style of a listed cell (ligneId "__header__" for a heading). */
export function attributsCellule(
  reglages: ReglagesTableau,
  ligneId: string,
  colCle: string,
  typeChamp: string | undefined,
  cible: CibleAlignement | null,
): AttributsCellule {
  const a = alignementEffectif(reglages, ligneId, colCle, typeChamp);
  const estCible = cible !== null && cible.ligneId === ligneId && cible.colCle === colCle;
  return {
    ...(ligneId === LIGNE_ENTETE ? { 'data-col-key': colCle } : {}),
    'data-cell-key': cleCellule(ligneId, colCle),
    'data-align-h': a.h,
    'data-align-v': a.v,
    'data-align-pad': a.pad,
    style: { ...styleCellule(a, undefined, a.pad) },
    ...(estCible ? { className: 'kovali-cellule-cible' } : {}),
  };
}

/** For the workspace's list: the current settings and target, redrawn after each edit. */
export function useAlignementListe() {
  const e = useDocumentsVisite().etat;
  return {
    actif: e.alignementActif,
    attributs: (ligneId: string, colCle: string, typeChamp: string | undefined) => attributsCellule(e.reglages, ligneId, colCle, typeChamp, e.cible),
  };
}

export function BoutonAlignement({ module, premiereFiche }: { module: ModuleMetier; premiereFiche: ValeursFiche | undefined }) {
  const visite = useDocumentsVisite();
  const e = visite.etat;
  const n = compterPersonnalisations(e.reglages);
  const basculer = () => {
    const actif = !e.alignementActif;
    const cible =
      actif && !e.cible && premiereFiche ? { ligneId: texteDe(premiereFiche.id), colCle: module.colonnes[0], rang: 1 } : e.cible;
    visite.modifier({ alignementActif: actif, cible, ...(actif && !e.cible && premiereFiche ? { portee: 'cellule' as Portee } : {}) });
  };
  return (
    <button
      type="button"
      className={e.alignementActif ? 'kovali-bouton-principal' : 'kovali-bouton-secondaire'}
      data-testid={`alignement-cellules-${module.id}`}
      aria-pressed={e.alignementActif}
      title="Ajuster l'alignement horizontal, vertical et les marges de chaque cellule du tableau"
      onClick={basculer}
    >
      Alignement{n > 0 ? ` (${n})` : ''}
    </button>
  );
}

export function BarreAlignement({ module, listees }: { module: ModuleMetier; listees: readonly ValeursFiche[] }) {
  const visite = useDocumentsVisite();
  const { lire, modifier } = visite;
  const e = visite.etat;

  // Picks cells on the list: capture phase, so that a heading click in the mode does not sort.
  useEffect(() => {
    const choisir = (ev: MouseEvent, double: boolean) => {
      const cellule = (ev.target as Element | null)?.closest?.('[data-cell-key]');
      if (!cellule) return;
      const etat = lire();
      if (!double && !etat.alignementActif) return;
      const [ligneId, colCle] = (cellule.getAttribute('data-cell-key') ?? '').split('::');
      if (!colCle || !module.champs.some((c) => c.cle === colCle)) return;
      const entete = ligneId === LIGNE_ENTETE;
      const rang = entete ? 0 : listees.findIndex((f) => texteDe(f.id) === ligneId) + 1;
      if (entete) ev.stopPropagation();
      modifier({ alignementActif: true, cible: { ligneId, colCle, rang }, portee: entete ? 'colonne' : 'cellule' });
    };
    const clic = (ev: MouseEvent) => choisir(ev, false);
    const doubleClic = (ev: MouseEvent) => choisir(ev, true);
    document.addEventListener('click', clic, true);
    document.addEventListener('dblclick', doubleClic, true);
    return () => {
      document.removeEventListener('click', clic, true);
      document.removeEventListener('dblclick', doubleClic, true);
    };
  }, [module, listees, lire, modifier]);

  if (!e.alignementActif) return null;
  const cible = e.cible;
  const libelle = (cle: string) => module.champs.find((c) => c.cle === cle)?.libelle ?? cle;
  const texteCible = !cible
    ? 'Cliquez sur une cellule du tableau'
    : cible.ligneId === LIGNE_ENTETE
      ? `En-tête · ${libelle(cible.colCle)}`
      : `Ligne ${cible.rang} · ${libelle(cible.colCle)}`;
  const type = cible ? module.champs.find((c) => c.cle === cible.colCle)?.type : undefined;
  const effectif = cible
    ? alignementEffectif(e.reglages, cible.ligneId, cible.colCle, type)
    : { h: 'left', v: 'middle', pad: e.reglages.densiteGlobale };

  const appliquer = (partiel: AlignementPartiel) => {
    if (!cible) {
      if (partiel.pad) stocker(visite, module.id, definirDensite(e.reglages, partiel.pad));
      return;
    }
    const r =
      e.portee === 'colonne' ? definirColonne(e.reglages, cible.colCle, partiel) : definirCellule(e.reglages, cible.ligneId, cible.colCle, partiel);
    stocker(visite, module.id, r);
  };
  const bouton = (testid: string, texte: string, actif: boolean, partiel: AlignementPartiel, desactive = false) => (
    <button
      key={testid}
      type="button"
      data-testid={testid}
      aria-pressed={actif}
      disabled={desactive}
      className={actif ? 'kovali-bouton-principal' : 'kovali-bouton-secondaire'}
      onClick={() => appliquer(partiel)}
    >
      {texte}
    </button>
  );
  const portee = (p: Portee, texte: string) => (
    <button
      type="button"
      data-testid={`align-portee-${p}`}
      aria-pressed={e.portee === p}
      className={e.portee === p ? 'kovali-bouton-principal' : 'kovali-bouton-secondaire'}
      onClick={() => visite.modifier({ portee: p })}
    >
      {texte}
    </button>
  );

  return (
    <div className="kovali-barre-alignement" data-testid="barre-alignement-cellules" role="toolbar" aria-label="Alignement des cellules">
      <strong data-testid="align-cible-label">{texteCible}</strong>
      <div role="group" aria-label="Portée" className="kovali-groupe">
        <span>Portée</span>
        {portee('cellule', 'Cellule')}
        {portee('colonne', 'Colonne')}
      </div>
      <div role="group" aria-label="Horizontal" className="kovali-groupe">
        <span>Horizontal</span>
        {bouton('align-h-left', 'Gauche', effectif.h === 'left', { h: 'left' }, !cible)}
        {bouton('align-h-center', 'Centré', effectif.h === 'center', { h: 'center' }, !cible)}
        {bouton('align-h-right', 'Droite', effectif.h === 'right', { h: 'right' }, !cible)}
      </div>
      <div role="group" aria-label="Vertical" className="kovali-groupe">
        <span>Vertical</span>
        {bouton('align-v-top', 'Haut', effectif.v === 'top', { v: 'top' }, !cible)}
        {bouton('align-v-middle', 'Milieu', effectif.v === 'middle', { v: 'middle' }, !cible)}
        {bouton('align-v-bottom', 'Bas', effectif.v === 'bottom', { v: 'bottom' }, !cible)}
      </div>
      <div role="group" aria-label="Marges" className="kovali-groupe">
        <span>Marges</span>
        {bouton('align-pad-compact', 'Compact', effectif.pad === 'compact', { pad: 'compact' })}
        {bouton('align-pad-normal', 'Normal', effectif.pad === 'normal', { pad: 'normal' })}
        {bouton('align-pad-confort', 'Confort', effectif.pad === 'confort', { pad: 'confort' })}
      </div>
      <button type="button" className="kovali-bouton-secondaire kovali-bouton-petit" data-testid="align-reset" onClick={() => visite.modifier({ reglages: reinitialiserReglages(module.id) })}>
        Réinitialiser
      </button>
    </div>
  );
}
