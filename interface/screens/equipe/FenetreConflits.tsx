// The pending synchronisation conflicts and the window that settles them, one at a time.
//
// Adding conflicts, from any component inside the frame:
//   const { ajouterConflits } = useConflitsSync();
//   ajouterConflits([{ id, table, local, distant, source: 'paquet' }]);
// On the owner's device they are settled by `resoudreConflit` (interface/team/conflits.ts). A phone
// passes its own settlement with the conflicts it adds (it answers with the message to show):
//   ajouterConflits([{ ..., source: 'wifi' }], (conflit, choix) => renvoyerAvecForce(conflit, choix));
// The list lives in <FournisseurConflits> (mounted once by the shell), oldest first, memory only.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import {
  colonneDistante,
  colonneLocale,
  LIBELLES_SOURCE,
  lignesComparaison,
  nomModuleConflit,
  resoudreConflit,
  TEXTES_CONFLITS,
  titreConflits,
  versionConflit,
  type ChoixConflit,
  type ConflitSync,
  type ResultatResolution,
} from '../../team/conflits';
import { useShell } from '../shell/contexte';
import { TableauDefilant } from '../shell/TableauDefilant';

export type ResolveurConflit = (conflit: ConflitSync, choix: ChoixConflit) => Promise<ResultatResolution>;

interface ConflitEnAttente {
  readonly numero: number;
  readonly conflit: ConflitSync;
  readonly resoudre: ResolveurConflit | undefined;
}

export interface ApiConflits {
  /** Pending conflicts, oldest first. */
  readonly conflits: readonly ConflitSync[];
  /** Appends conflicts after the pending ones; `resoudre` replaces the owner's settlement for these. */
  ajouterConflits(conflits: readonly ConflitSync[], resoudre?: ResolveurConflit): void;
  /** Forgets every pending conflict ("Reporter"). */
  oublierConflits(): void;
}

const ContexteConflits = createContext<ApiConflits | null>(null);

export function useConflitsSync(): ApiConflits {
  const api = useContext(ContexteConflits);
  if (!api) throw new Error('useConflitsSync hors de FournisseurConflits.');
  return api;
}

export interface ProprietesFournisseurConflits {
  readonly children: ReactNode;
  /** Where the outcome of a settlement is told (the team screen's message line on the owner's device). */
  readonly afficher?: (texte: string, genre: 'succes' | 'erreur') => void;
  /** Called after the owner's device has written a settled record. */
  readonly apresResolution?: () => void;
}

export function FournisseurConflits({ children, afficher, apresResolution }: ProprietesFournisseurConflits) {
  const shell = useShell();
  const [enAttente, setEnAttente] = useState<readonly ConflitEnAttente[]>([]);
  const numeros = useRef(0);
  const rappels = useRef({ afficher, apresResolution, shell });
  rappels.current = { afficher, apresResolution, shell };

  const ajouterConflits = useCallback((conflits: readonly ConflitSync[], resoudre?: ResolveurConflit) => {
    if (conflits.length === 0) return;
    const entrees = conflits.map((conflit) => ({ numero: ++numeros.current, conflit, resoudre }));
    setEnAttente((avant) => [...avant, ...entrees]);
  }, []);
  const oublierConflits = useCallback(() => setEnAttente([]), []);

  const api = useMemo<ApiConflits>(
    () => ({ conflits: enAttente.map((e) => e.conflit), ajouterConflits, oublierConflits }),
    [enAttente, ajouterConflits, oublierConflits],
  );

  // The back action forgets the pending conflicts, like "Reporter".
  const ouvert = useRef(false);
  ouvert.current = enAttente.length > 0;
  const { enregistrerEtapeRetour } = shell;
  useEffect(
    () => enregistrerEtapeRetour('conflits', { estOuvert: () => ouvert.current, fermer: oublierConflits }),
    [enregistrerEtapeRetour, oublierConflits],
  );

  const premier = enAttente[0];
  const resoudrePremier = async (choix: ChoixConflit): Promise<ResultatResolution> => {
    if (!premier) return { ok: false, message: '' };
    const r = premier.resoudre
      ? await premier.resoudre(premier.conflit, choix)
      : await resoudreConflit(premier.conflit, choix);
    if (!r.ok) return r;
    setEnAttente((avant) => avant.filter((e) => e.numero !== premier.numero));
    const { afficher: dire, apresResolution: apres, shell: s } = rappels.current;
    if (!premier.resoudre) {
      void s.recompter();
      apres?.();
    }
    if (r.message !== '') (dire ?? s.afficherMessage)(r.message, 'succes');
    return r;
  };

  return (
    <ContexteConflits.Provider value={api}>
      {children}
      {premier && (
        <FenetreConflits
          key={premier.numero}
          conflit={premier.conflit}
          restants={enAttente.length}
          resoudre={resoudrePremier}
          reporter={oublierConflits}
        />
      )}
    </ContexteConflits.Provider>
  );
}

interface ProprietesFenetre {
  readonly conflit: ConflitSync;
  readonly restants: number;
  readonly resoudre: (choix: ChoixConflit) => Promise<ResultatResolution>;
  readonly reporter: () => void;
}

export function FenetreConflits({ conflit, restants, resoudre, reporter }: ProprietesFenetre) {
  const [enCours, setEnCours] = useState(false);
  const [erreur, setErreur] = useState('');
  const enCoursRef = useRef(false);
  const lignes = useMemo(() => lignesComparaison(conflit), [conflit]);
  const garder = useRef<HTMLButtonElement>(null);
  // Focus without scrolling: the heading stays in view on a phone.
  useEffect(() => garder.current?.focus({ preventScroll: true }), []);

  const choisir = async (choix: ChoixConflit) => {
    if (enCoursRef.current) return;
    enCoursRef.current = true;
    setEnCours(true);
    setErreur('');
    try {
      const r = await resoudre(choix);
      if (!r.ok) setErreur(r.message);
    } catch (e) {
      setErreur(e instanceof Error ? e.message : String(e));
    } finally {
      enCoursRef.current = false;
      setEnCours(false);
    }
  };

  return (
    <div className="kovali-fond kovali-fond-modal kovali-fond-conflits">
      <div
        className="kovali-dialogue kovali-dialogue-conflits"
        role="dialog"
        aria-modal="true"
        aria-label={TEXTES_CONFLITS.titreDialogue}
        data-testid="modal-conflits-sync"
      >
        <div className="kovali-rangee-titre">
          <h2 className="kovali-titre-carte" data-testid="conflit-titre">
            {titreConflits(restants)}
          </h2>
          <button
            type="button"
            className="kovali-bouton kovali-bouton-secondaire kovali-bouton-petit"
            data-testid="conflit-reporter"
            disabled={enCours}
            onClick={reporter}
          >
            {TEXTES_CONFLITS.reporter}
          </button>
        </div>
        <p className="kovali-conflit-fiche">
          Module : <strong data-testid="conflit-module">{nomModuleConflit(conflit.table)}</strong> · Fiche{' '}
          <code data-testid="conflit-fiche">{conflit.id.slice(0, 12)}</code>{' '}
          <span className="kovali-badge kovali-badge-orange" data-testid="conflit-source">
            {LIBELLES_SOURCE[conflit.source]}
          </span>
        </p>
        <p className="kovali-discret">{TEXTES_CONFLITS.explication}</p>
        <TableauDefilant libelle="Valeurs en conflit" classe="kovali-conflit-tableau">
          <table className="kovali-tableau" data-testid="table-conflit">
            <thead>
              <tr>
                <th>{TEXTES_CONFLITS.colonneChamp}</th>
                <th>{colonneLocale(versionConflit(conflit.local))}</th>
                <th>{colonneDistante(versionConflit(conflit.distant))}</th>
              </tr>
            </thead>
            <tbody>
              {lignes.map((l) => (
                <tr key={l.cle} className={l.differe ? 'kovali-conflit-different' : undefined} data-differe={l.differe || undefined}>
                  <td>{l.libelle}</td>
                  <td className="kovali-coupure">{l.local}</td>
                  <td className="kovali-coupure">{l.distant}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </TableauDefilant>
        {erreur !== '' && (
          <p className="kovali-ligne-message kovali-ligne-message-erreur" role="alert" data-testid="conflit-erreur">
            {erreur}
          </p>
        )}
        <div className="kovali-rangee-boutons kovali-conflit-actions">
          <button
            type="button"
            className="kovali-bouton kovali-bouton-secondaire"
            data-testid="conflit-prendre-distant"
            disabled={enCours}
            onClick={() => void choisir('distant')}
          >
            {TEXTES_CONFLITS.prendreDistant}
          </button>
          <button
            type="button"
            ref={garder}
            className="kovali-bouton kovali-bouton-principal"
            data-testid="conflit-garder-local"
            disabled={enCours}
            onClick={() => void choisir('local')}
          >
            {TEXTES_CONFLITS.garderLocal}
          </button>
        </div>
      </div>
    </div>
  );
}
