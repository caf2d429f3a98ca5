// The detail view of one record, and the dialogs of the workspace (deletion, row actions).
import { useEffect, useRef, type ReactNode } from 'react';
import { champStatut, libelleChamp, texteDe, type ModuleMetier } from '../../catalogue';
import type { Fiche } from '../../store';
import { referenceFiche } from './lecture';
import { BadgeStatut, valeurAffichee } from './ListeModule';
import { TEXTE_JOURNAL_SUPPRESSION } from './suppression';

const LONGUEUR_DEMI_LIGNE = 26;

interface PropsFiche {
  readonly module: ModuleMetier;
  readonly fiche: Fiche;
  readonly devise: string;
  readonly indicatif?: string;
  readonly peutEcrire: boolean;
  readonly peutSupprimer: boolean;
  readonly onSupprimer: () => void;
  readonly onModifier: () => void;
  readonly onWhatsApp: () => void;
  /** Room for the document controls of this record. */
  readonly outils?: ReactNode;
}

export function VueFiche({ module, fiche, devise, ...p }: PropsFiche) {
  const statut = champStatut(module);
  return (
    <article className="kovali-carte kovali-fiche" data-testid={`fiche-${module.id}`}>
      <header className="kovali-fiche-entete">
        <h3>
          Fiche {module.objetCentral} — {referenceFiche(module, fiche)}
        </h3>
        <span className="kovali-version">Version {texteDe(fiche.version_enregistrement)}</span>
        {statut && texteDe(fiche[statut.cle]) !== '' && <BadgeStatut valeur={fiche[statut.cle]} />}
      </header>
      <dl className="kovali-fiche-grille">
        {module.champs.map((champ) => {
          const valeur = fiche[champ.cle];
          const vide = valeur === undefined || valeur === null || texteDe(valeur) === '';
          const pleine = champ.type === 'textarea' || texteDe(valeur).length > LONGUEUR_DEMI_LIGNE;
          return (
            <div key={champ.cle} className={pleine ? 'kovali-fiche-champ pleine' : 'kovali-fiche-champ'}>
              <dt>{libelleChamp(champ, devise).label}</dt>
              <dd>{vide ? '—' : valeurAffichee(champ, valeur, devise, p.indicatif)}</dd>
            </div>
          );
        })}
      </dl>
      <div className="kovali-fiche-actions">
        {p.peutSupprimer && (
          <button type="button" className="kovali-bouton-danger" data-testid={`supprimer-fiche-${module.id}`} onClick={p.onSupprimer}>
            Supprimer
          </button>
        )}
        {p.peutEcrire && (
          <button type="button" className="kovali-bouton-secondaire" data-testid={`modifier-fiche-${module.id}`} onClick={p.onModifier}>
            Modifier
          </button>
        )}
        <button type="button" className="kovali-bouton-whatsapp" onClick={p.onWhatsApp}>
          WhatsApp
        </button>
        {p.outils}
      </div>
    </article>
  );
}

const FOCALISABLES = 'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/**
 * Keeps keyboard focus inside an open dialog: it gets the first button, Tab and Shift+Tab go round
 * its controls, and the focus goes back where it was when the dialog closes.
 */
export function useFocusDialogue() {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const dialogue = ref.current;
    if (!dialogue) return;
    const precedent = document.activeElement as HTMLElement | null;
    dialogue.querySelector<HTMLElement>('button')?.focus();
    const garder = (e: KeyboardEvent) => {
      if (e.key !== 'Tab') return;
      const controles = [...dialogue.querySelectorAll<HTMLElement>(FOCALISABLES)];
      if (controles.length === 0) return;
      const premier = controles[0]!;
      const dernier = controles[controles.length - 1]!;
      const actif = document.activeElement;
      if (!dialogue.contains(actif) || (e.shiftKey ? actif === premier : actif === dernier)) {
        e.preventDefault();
        (e.shiftKey ? dernier : premier).focus();
      }
    };
    document.addEventListener('keydown', garder);
    return () => {
      document.removeEventListener('keydown', garder);
      precedent?.focus?.();
    };
  }, []);
  return ref;
}

interface PropsConfirmation {
  readonly etiquette: string;
  readonly enCours: boolean;
  readonly onAnnuler: () => void;
  readonly onConfirmer: () => void;
}

export function ConfirmationSuppression({ etiquette, enCours, onAnnuler, onConfirmer }: PropsConfirmation) {
  const ref = useFocusDialogue();
  return (
    <div className="kovali-voile" role="presentation">
      <div
        ref={ref}
        className="kovali-dialogue"
        role="alertdialog"
        aria-modal="true"
        aria-label="Confirmer la suppression"
        onKeyDown={(e) => {
          if (e.key === 'Escape') onAnnuler();
        }}
      >
        <h3>Confirmer la suppression</h3>
        <p>
          Voulez-vous supprimer définitivement <strong>{etiquette}</strong> ? {TEXTE_JOURNAL_SUPPRESSION}
        </p>
        <div className="kovali-dialogue-actions">
          <button type="button" className="kovali-bouton-secondaire" onClick={onAnnuler}>
            Annuler
          </button>
          <button type="button" className="kovali-bouton-danger" data-testid="confirmer-suppression" disabled={enCours} onClick={onConfirmer}>
            Confirmer la suppression
          </button>
        </div>
      </div>
    </div>
  );
}

interface PropsActions {
  readonly module: ModuleMetier;
  readonly etiquette: string;
  readonly peutEcrire: boolean;
  readonly peutSupprimer: boolean;
  readonly onFermer: () => void;
  readonly onOuvrir: () => void;
  readonly onModifier: () => void;
  readonly onSupprimer: () => void;
  /** The document actions of the row ("Consulter / PDF A4 interne", "Imprimer A4"). */
  readonly actionsDocuments?: ReactNode;
}

export function FeuilleActions({ module, etiquette, ...p }: PropsActions) {
  const ref = useFocusDialogue();
  return (
    <div className="kovali-voile kovali-voile-feuille" role="presentation" onClick={p.onFermer}>
      <div
        ref={ref}
        className="kovali-feuille"
        role="dialog"
        aria-modal="true"
        aria-label={etiquette}
        data-testid={`menu-actions-ligne-${module.id}`}
        onClick={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (e.key === 'Escape') p.onFermer();
        }}
      >
        <div className="kovali-feuille-barre">
          <button type="button" data-testid="btn-retour-actions-ligne" onClick={p.onFermer}>
            Retour
          </button>
          <strong>{etiquette}</strong>
          <button type="button" data-testid="btn-fermer-actions-ligne" onClick={p.onFermer}>
            Fermer
          </button>
        </div>
        <button type="button" className="kovali-feuille-action" data-testid={`action-ouvrir-${module.id}`} onClick={p.onOuvrir}>
          Ouvrir la fiche détaillée
        </button>
        {p.peutEcrire && (
          <button type="button" className="kovali-feuille-action" data-testid={`modifier-ligne-${module.id}`} onClick={p.onModifier}>
            Modifier l'enregistrement
          </button>
        )}
        {p.actionsDocuments}
        {p.peutSupprimer && (
          <button type="button" className="kovali-feuille-action kovali-texte-danger" onClick={p.onSupprimer}>
            Supprimer
          </button>
        )}
      </div>
    </div>
  );
}
