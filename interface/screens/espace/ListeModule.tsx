// The record list: the desktop table with selection, or the compact three-column phone table.
import { useEffect, useRef, useState } from 'react';
import { alerteLigne, aujourdhuiIso, couleurStatut, estChampMontant, estCleTelephone, formaterMontant, libelleCourtColonne, texteDe, type Champ, type ModuleMetier } from '../../catalogue';
import { useAlignementListe } from '../../documents/BarreAlignement';
import type { Fiche } from '../../store';
import { alignementMobile, colonnesMobiles, sousLigneMobile, totauxMobiles } from './colonnes-mobiles';
import { libelleFiche } from './libelle-fiche';
import { toutEstSelectionne } from './selection';
import { siInactif } from './inactif';
import type { CritereListe } from './tri';
import { telephoneAffiche } from '../../profil/telephone';

// Large tables grow by pages as the reader scrolls. The rows of the first screen are drawn at once,
// the rest of the first page in idle time: an opening or a keystroke shows its result without
// waiting for rows below the fold.
const PAGE_INITIALE = 60;
const PAGE_SUIVANTE = 240;
// No row is drawn lower than this: the first screen never comes out short.
const HAUTEUR_LIGNE_MIN = 40;

/** Rows read ahead of the whole table when a module opens: the first page, more than a screen. */
export const LIGNES_PREMIERE_LECTURE = PAGE_INITIALE;

/**
 * The window height as of the last resize: reading it in a render, after the page has changed, would
 * force a layout of the page on every keystroke.
 */
function useHauteurFenetre(): number {
  const [hauteur, setHauteur] = useState(() => (typeof window === 'undefined' ? 0 : window.innerHeight));
  useEffect(() => {
    const maj = () => setHauteur(window.innerHeight);
    window.addEventListener('resize', maj);
    return () => window.removeEventListener('resize', maj);
  }, []);
  return hauteur;
}

/** The rows that fill the window down from the top of the page, or down from the position to come back to. */
function lignesPremierEcran(defilement: number, hauteurFenetre: number): number {
  return Math.max(1, Math.ceil((defilement + hauteurFenetre) / HAUTEUR_LIGNE_MIN));
}

interface EtatPagination {
  readonly cle: unknown;
  readonly limite: number;
  readonly page: number;
}

function pageDepuis(cle: unknown, defilement: number, hauteurFenetre: number): EtatPagination {
  const premier = lignesPremierEcran(defilement, hauteurFenetre);
  return { cle, limite: Math.min(premier, PAGE_INITIALE), page: Math.max(premier, PAGE_INITIALE) };
}

function usePagination(cleReinitialisation: unknown, total: number, defilement: number) {
  const hauteurFenetre = useHauteurFenetre();
  const [etat, setEtat] = useState(() => pageDepuis(cleReinitialisation, defilement, hauteurFenetre));
  const sentinelle = useRef<HTMLDivElement>(null);
  // A new list starts again from its first screen, in this very render: never a frame of the old length.
  let courant = etat;
  if (etat.cle !== cleReinitialisation) {
    courant = pageDepuis(cleReinitialisation, 0, hauteurFenetre);
    setEtat(courant);
  }
  const { limite, page } = courant;
  useEffect(() => {
    if (limite >= page || limite >= total) return;
    return siInactif(() => setEtat((e) => (e.cle === cleReinitialisation ? { ...e, limite: e.page } : e)));
  }, [cleReinitialisation, limite, page, total]);
  useEffect(() => {
    const el = sentinelle.current;
    if (!el || limite < page || limite >= total || typeof IntersectionObserver === 'undefined') return;
    const obs = new IntersectionObserver(
      (entrees) => {
        if (entrees.some((e) => e.isIntersecting)) setEtat((e) => ({ ...e, limite: e.limite + PAGE_SUIVANTE, page: e.limite + PAGE_SUIVANTE }));
      },
      { rootMargin: '600px' },
    );
    obs.observe(el);
    return () => obs.disconnect();
  }, [limite, page, total]);
  return { limite, sentinelle };
}

export function BadgeStatut({ valeur }: { valeur: unknown }) {
  const texte = texteDe(valeur);
  if (texte === '') return null;
  const couleur = couleurStatut(texte);
  return <span className={`kovali-badge${couleur ? ` kovali-badge-${couleur}` : ''}`}>{texte}</span>;
}

/** A value as lists and the detail view show it; numbers typed in any form show in one (`indicatif` given). */
export function valeurAffichee(champ: Champ | undefined, valeur: unknown, devise: string, indicatif?: string) {
  if (!champ) return texteDe(valeur);
  if (champ.type === 'statut') return <BadgeStatut valeur={valeur} />;
  if (estChampMontant(champ)) return <span className="kovali-montant">{formaterMontant(valeur, devise)}</span>;
  if (indicatif !== undefined && champ.type === 'texte' && estCleTelephone(champ.cle)) return telephoneAffiche(texteDe(valeur), indicatif);
  return texteDe(valeur);
}

interface Props {
  readonly module: ModuleMetier;
  readonly devise: string;
  /** The organisation's calling code: telephone numbers show in the directory's one form. */
  readonly indicatif?: string;
  readonly listees: readonly Fiche[];
  /**
   * Names the list being read (default: `listees` itself): while it is the same, the rows drawn so
   * far stay drawn when records change in place; another one starts again from the first screen.
   */
  readonly cleLignes?: unknown;
  /** The first rows only, while the whole list loads: no totals, no select-all yet. */
  readonly partielle?: boolean;
  readonly critere: CritereListe;
  /** The scroll position the list is shown again at, if any: its rows are drawn at once. */
  readonly defilementVise?: number;
  readonly selection: ReadonlySet<string>;
  readonly peutEcrire: boolean;
  readonly telephone: boolean;
  readonly onTrier: (cle: string) => void;
  /** Takes back the last sort by a click, when the click turns out to begin a double click. */
  readonly onAnnulerTri?: () => void;
  readonly onBasculerTout: () => void;
  readonly onBasculer: (id: string) => void;
  readonly onOuvrir: (fiche: Fiche) => void;
  readonly onModifier: (fiche: Fiche) => void;
  readonly onActions: (fiche: Fiche) => void;
}

export function ListeModule(p: Props) {
  const { module, listees, critere } = p;
  const { limite, sentinelle } = usePagination(p.cleLignes ?? listees, listees.length, p.defilementVise ?? 0);
  const champ = (cle: string) => module.champs.find((c) => c.cle === cle);
  const visibles = listees.slice(0, limite);
  const suite = limite < listees.length ? <div ref={sentinelle} className="kovali-sentinelle" aria-hidden="true" /> : null;
  const alignement = useAlignementListe();
  const classes = (...noms: (string | undefined)[]) => noms.filter(Boolean).join(' ') || undefined;
  const aujourdhui = aujourdhuiIso();
  const alerte = (f: Fiche) => {
    const texte = alerteLigne(module.id, f, aujourdhui);
    return texte && (
      <span className="kovali-badge kovali-badge-rouge kovali-badge-alerte" data-testid="alerte-ligne">
        {texte}
      </span>
    );
  };

  // While the alignment mode is on, the full table is drawn even on a phone.
  if (p.telephone && !alignement.actif) {
    const colonnes = colonnesMobiles(module);
    const sousLigne = sousLigneMobile(module);
    const totaux = p.partielle ? null : totauxMobiles(module, colonnes, listees, p.devise);
    return (
      <>
        <table className="kovali-table-mobile" data-testid={`liste-${module.id}`}>
          <thead>
            <tr>
              {colonnes.map((cle) => (
                <th key={cle} className={`kovali-align-${alignementMobile(champ(cle))}`} aria-sort={ariaTri(critere, cle)}>
                  <button type="button" className="kovali-entete-tri" onClick={() => p.onTrier(cle)}>
                    {libelleCourtColonne(champ(cle) ?? { cle, libelle: cle })}
                    {critere.triColonne === cle ? (critere.triSens === 'asc' ? ' ▲' : ' ▼') : ''}
                  </button>
                </th>
              ))}
              <th className="kovali-col-actions-mobile">
                <span className="kovali-visuellement-cache">Actions</span>
              </th>
            </tr>
          </thead>
          <tbody>
            {visibles.map((f) => (
              <tr key={f.id} data-id={f.id}>
                {colonnes.map((cle, i) => {
                  const c = champ(cle);
                  return (
                    <td
                      key={cle}
                      className={`kovali-align-${alignementMobile(c)}${c && (estChampMontant(c) || c.type === 'date') ? ' kovali-sans-coupure' : ''}`}
                      onClick={() => p.onOuvrir(f)}
                    >
                      {i === 0 && f.est_exemple === true && <span className="kovali-badge-ex">EX</span>}
                      {valeurAffichee(c, f[cle], p.devise, p.indicatif)}
                      {i === 0 && alerte(f)}
                      {i === 0 && sousLigne.length > 0 && (
                        <span className="kovali-sous-ligne">
                          {sousLigne
                            .map((k) => texteDe(f[k]).trim())
                            .filter((t) => t !== '')
                            .join(' · ')}
                        </span>
                      )}
                    </td>
                  );
                })}
                <td className="kovali-col-actions-mobile">
                  <button
                    type="button"
                    className="kovali-bouton-points"
                    data-testid={`btn-actions-ligne-${module.id}`}
                    aria-label={`Actions pour ${libelleFiche(f)}`}
                    onClick={() => p.onActions(f)}
                  >
                    ⋮
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
          {totaux && (
            <tfoot>
              <tr className="kovali-ligne-totaux" data-testid={`ligne-totaux-${module.id}`}>
                {totaux.map((t, i) => (
                  <td key={colonnes[i]} className={`kovali-align-${alignementMobile(champ(colonnes[i]))} kovali-sans-coupure`}>
                    {t}
                  </td>
                ))}
                <td />
              </tr>
            </tfoot>
          )}
        </table>
        {suite}
      </>
    );
  }

  const colonnes = module.colonnes.slice(0, 6);
  return (
    <div className="kovali-table-defilement" tabIndex={0} role="region" aria-label={`Liste ${module.nom}`}>
      <table className="kovali-table" data-testid={`liste-${module.id}`}>
        <thead>
          <tr>
            <th className="kovali-col-case">
              <input
                type="checkbox"
                aria-label="Tout sélectionner"
                disabled={p.partielle}
                checked={!p.partielle && toutEstSelectionne(p.selection, listees)}
                onChange={p.onBasculerTout}
              />
            </th>
            {colonnes.map((cle) => {
              const c = champ(cle);
              const a = alignement.attributs('__header__', cle, c?.type);
              return (
                <th
                  key={cle}
                  aria-sort={ariaTri(critere, cle)}
                  {...a}
                  title={alignement.actif ? 'Cliquer pour aligner cette colonne' : 'Cliquer pour trier (double-clic pour aligner)'}
                >
                  <button
                    type="button"
                    className="kovali-entete-tri"
                    // The second click of a double click picks the column for alignment: it does not sort again,
                    // and the double click takes back the first click's sort.
                    onClick={(e) => {
                      if (e.detail < 2) p.onTrier(cle);
                    }}
                    onDoubleClick={p.onAnnulerTri}
                  >
                    {c?.libelle ?? cle}
                    {critere.triColonne === cle ? (critere.triSens === 'asc' ? ' [A-Z]' : ' [Z-A]') : ''}
                  </button>
                </th>
              );
            })}
            <th>Actions</th>
          </tr>
        </thead>
        <tbody>
          {visibles.map((f) => (
            <tr key={f.id} data-id={f.id} className={p.selection.has(f.id) ? 'kovali-ligne-choisie' : undefined}>
              <td className="kovali-col-case">
                <input
                  type="checkbox"
                  aria-label={`Sélectionner ${libelleFiche(f)}`}
                  checked={p.selection.has(f.id)}
                  onChange={() => p.onBasculer(f.id)}
                />
              </td>
              {colonnes.map((cle, i) => {
                const c = champ(cle);
                const a = alignement.attributs(f.id, cle, c?.type);
                return (
                  <td key={cle} {...a} className={classes(c && estChampMontant(c) ? 'kovali-sans-coupure' : undefined, a.className)}>
                    {i === 0 && f.est_exemple === true && <span className="kovali-badge kovali-badge-exemple">EXEMPLE</span>}
                    {valeurAffichee(c, f[cle], p.devise, p.indicatif)}
                    {i === 0 && alerte(f)}
                  </td>
                );
              })}
              <td className="kovali-actions-ligne">
                <button type="button" className="kovali-bouton-lien" data-testid={`action-ouvrir-${module.id}`} onClick={() => p.onOuvrir(f)}>
                  Ouvrir
                </button>
                {p.peutEcrire && (
                  <button
                    type="button"
                    className="kovali-bouton-icone"
                    aria-label="Modifier"
                    title="Modifier"
                    data-testid={`modifier-ligne-${module.id}`}
                    onClick={() => p.onModifier(f)}
                  >
                    ✎
                  </button>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {suite}
    </div>
  );
}

function ariaTri(critere: CritereListe, cle: string): 'ascending' | 'descending' | undefined {
  if (critere.triColonne !== cle) return undefined;
  return critere.triSens === 'asc' ? 'ascending' : 'descending';
}
