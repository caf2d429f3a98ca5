// The record list: the desktop table with selection, or the compact three-column phone table.
import { useEffect, useRef, useState } from 'react';
import { couleurStatut, estChampMontant, formaterMontant, libelleCourtColonne, texteDe, type Champ, type ModuleMetier } from '../../catalogue';
import { useAlignementListe } from '../../documents/BarreAlignement';
import type { Fiche } from '../../store';
import { alignementMobile, colonnesMobiles, totauxMobiles } from './colonnes-mobiles';
import { libelleFiche } from './libelle-fiche';
import { toutEstSelectionne } from './selection';
import type { CritereListe } from './tri';

// Large tables grow by pages as the reader scrolls: the first screen shows at once whatever the count.
const PAGE_INITIALE = 60;
const PAGE_SUIVANTE = 240;

export function BadgeStatut({ valeur }: { valeur: unknown }) {
  const texte = texteDe(valeur);
  if (texte === '') return null;
  const couleur = couleurStatut(texte);
  return <span className={`kovali-badge${couleur ? ` kovali-badge-${couleur}` : ''}`}>{texte}</span>;
}

export function valeurAffichee(champ: Champ | undefined, valeur: unknown, devise: string) {
  if (!champ) return texteDe(valeur);
  if (champ.type === 'statut') return <BadgeStatut valeur={valeur} />;
  if (estChampMontant(champ)) return <span className="kovali-montant">{formaterMontant(valeur, devise)}</span>;
  return texteDe(valeur);
}

function usePagination(cleReinitialisation: unknown, total: number) {
  const [limite, setLimite] = useState(PAGE_INITIALE);
  const sentinelle = useRef<HTMLDivElement>(null);
  useEffect(() => setLimite(PAGE_INITIALE), [cleReinitialisation]);
  useEffect(() => {
    const el = sentinelle.current;
    if (!el || limite >= total || typeof IntersectionObserver === 'undefined') return;
    const obs = new IntersectionObserver(
      (entrees) => {
        if (entrees.some((e) => e.isIntersecting)) setLimite((l) => l + PAGE_SUIVANTE);
      },
      { rootMargin: '600px' },
    );
    obs.observe(el);
    return () => obs.disconnect();
  }, [limite, total]);
  return { limite, sentinelle };
}

interface Props {
  readonly module: ModuleMetier;
  readonly devise: string;
  readonly listees: readonly Fiche[];
  readonly critere: CritereListe;
  readonly selection: ReadonlySet<string>;
  readonly peutEcrire: boolean;
  readonly telephone: boolean;
  readonly onTrier: (cle: string) => void;
  readonly onBasculerTout: () => void;
  readonly onBasculer: (id: string) => void;
  readonly onOuvrir: (fiche: Fiche) => void;
  readonly onModifier: (fiche: Fiche) => void;
  readonly onActions: (fiche: Fiche) => void;
}

export function ListeModule(p: Props) {
  const { module, listees, critere } = p;
  const { limite, sentinelle } = usePagination(listees, listees.length);
  const champ = (cle: string) => module.champs.find((c) => c.cle === cle);
  const visibles = listees.slice(0, limite);
  const suite = limite < listees.length ? <div ref={sentinelle} className="kovali-sentinelle" aria-hidden="true" /> : null;
  const alignement = useAlignementListe(module.id);
  const classes = (...noms: (string | undefined)[]) => noms.filter(Boolean).join(' ') || undefined;

  // While the alignment mode is on, the full table is drawn even on a phone.
  if (p.telephone && !alignement.actif) {
    const colonnes = colonnesMobiles(module);
    const totaux = totauxMobiles(module, colonnes, listees, p.devise);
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
                      {valeurAffichee(c, f[cle], p.devise)}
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
    <div className="kovali-table-defilement">
      <table className="kovali-table" data-testid={`liste-${module.id}`}>
        <thead>
          <tr>
            <th className="kovali-col-case">
              <input
                type="checkbox"
                aria-label="Tout sélectionner"
                checked={toutEstSelectionne(p.selection, listees)}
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
                  <button type="button" className="kovali-entete-tri" onClick={() => p.onTrier(cle)}>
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
                    {valeurAffichee(c, f[cle], p.devise)}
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
