// The JJ/MM/AAAA date input: a typing mask with progressive checks, and a calendar panel.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import {
  MESSAGE_DATE_OBLIGATOIRE,
  dateDuJour,
  dateIsoVersFr,
  masquerDate,
  segmentDate,
  validerDate,
  validerDateEnSaisie,
} from '../../catalogue';
import { ANNEE_CALENDRIER_MAX, ANNEE_CALENDRIER_MIN, JOURS_SEMAINE, MOIS, bornerAnnee, grilleMois } from './calendrier';
import { CLASSE_CALENDRIER, EVENEMENT_RETOUR_CALENDRIER } from '../shell/retour';
import './saisie-date.css';

const DELAI_DOUBLE_TAPE_MS = 320;

interface Props {
  readonly cle: string;
  readonly libelle: string;
  readonly valeur: string;
  readonly obligatoire: boolean;
  readonly onChange: (valeur: string) => void;
  /** The save check's message, shown when the control has none of its own. */
  readonly erreurFormulaire?: string;
  readonly placeholder?: string;
  readonly title?: string;
  readonly ariaDescribedBy?: string;
}

const ANNEES = Array.from({ length: ANNEE_CALENDRIER_MAX - ANNEE_CALENDRIER_MIN + 1 }, (_, i) => ANNEE_CALENDRIER_MIN + i);
const deux = (n: number): string => String(n).padStart(2, '0');

function moisInitial(valeur: string): { annee: number; mois: number } {
  const v = validerDate(valeur);
  if (v.valide) {
    const [a, m] = v.iso.split('-').map(Number);
    return { annee: bornerAnnee(a), mois: m };
  }
  const maintenant = new Date();
  return { annee: bornerAnnee(maintenant.getFullYear()), mois: maintenant.getMonth() + 1 };
}

export function SaisieDate({ cle, libelle, valeur, obligatoire, onChange, erreurFormulaire, placeholder, title, ariaDescribedBy }: Props) {
  const [erreur, setErreur] = useState<string | null>(null);
  const [ouvert, setOuvert] = useState(false);
  const [vue, setVue] = useState(() => moisInitial(valeur));
  const racine = useRef<HTMLDivElement>(null);
  const saisie = useRef<HTMLInputElement>(null);
  const systeme = useRef<HTMLInputElement>(null);
  const derniereTape = useRef(0);
  const idErreur = useId();

  const fermer = () => setOuvert(false);

  useEffect(() => {
    if (!ouvert) return;
    const dehors = (e: PointerEvent) => {
      if (racine.current && !racine.current.contains(e.target as Node)) setOuvert(false);
    };
    const retour = () => setOuvert(false);
    document.addEventListener('pointerdown', dehors);
    window.addEventListener(EVENEMENT_RETOUR_CALENDRIER, retour);
    return () => {
      document.removeEventListener('pointerdown', dehors);
      window.removeEventListener(EVENEMENT_RETOUR_CALENDRIER, retour);
    };
  }, [ouvert]);

  const changer = (texte: string) => {
    const masque = masquerDate(texte);
    onChange(masque);
    const r = validerDateEnSaisie(masque, obligatoire);
    setErreur(r.valide ? null : r.erreur);
  };

  const quitter = () => {
    const t = valeur.trim();
    if (t === '') setErreur(obligatoire ? MESSAGE_DATE_OBLIGATOIRE : null);
    else {
      const r = validerDate(t);
      setErreur(r.valide ? null : r.erreur);
    }
  };

  const choisir = (texte: string) => {
    onChange(texte);
    const r = validerDate(texte);
    setErreur(r.valide ? null : r.erreur);
  };

  const selectionnerSegment = () => {
    const input = saisie.current;
    if (!input) return;
    const { debut, fin } = segmentDate(input.selectionStart ?? 0);
    input.setSelectionRange(debut, Math.min(fin, input.value.length));
  };

  const basculer = () => {
    if (!ouvert) setVue(moisInitial(valeur));
    setOuvert(!ouvert);
  };

  const touche = (e: KeyboardEvent) => {
    if (e.key === 'Escape' && ouvert) {
      e.preventDefault();
      e.stopPropagation();
      setOuvert(false);
    }
  };

  const actif = validerDate(valeur);
  const jourActif =
    actif.valide && Number(actif.iso.slice(0, 4)) === vue.annee && Number(actif.iso.slice(5, 7)) === vue.mois
      ? Number(actif.iso.slice(8, 10))
      : null;
  const message = erreur ?? erreurFormulaire ?? null;

  return (
    <div className="kovali-date" ref={racine} onKeyDown={touche}>
      <div className="kovali-date-ligne">
        <input
          ref={saisie}
          id={`champ-${cle}`}
          data-testid={`champ-${cle}`}
          data-date-fr=""
          type="text"
          inputMode="numeric"
          maxLength={10}
          placeholder={placeholder ?? 'JJ/MM/AAAA'}
          autoComplete="off"
          title={title}
          value={valeur}
          aria-invalid={message ? true : undefined}
          aria-describedby={[message ? idErreur : '', ariaDescribedBy ?? ''].join(' ').trim() || undefined}
          onChange={(e) => changer(e.target.value)}
          onBlur={quitter}
          onDoubleClick={selectionnerSegment}
          onTouchEnd={() => {
            const maintenant = Date.now();
            if (maintenant - derniereTape.current < DELAI_DOUBLE_TAPE_MS) window.setTimeout(selectionnerSegment, 0);
            derniereTape.current = maintenant;
          }}
        />
        <button
          type="button"
          className="kovali-date-bouton"
          data-testid={`calendrier-${cle}`}
          title="Choisir dans le calendrier (sélection directe année / décennie)"
          aria-label={`Ouvrir le calendrier pour ${libelle}`}
          aria-expanded={ouvert}
          onClick={basculer}
        >
          <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false">
            <rect x="3" y="5" width="18" height="16" rx="2" fill="none" stroke="currentColor" strokeWidth="2" />
            <path d="M3 10h18M8 3v4M16 3v4" stroke="currentColor" strokeWidth="2" />
          </svg>
        </button>
        <input
          ref={systeme}
          type="date"
          tabIndex={-1}
          aria-hidden="true"
          className="kovali-date-systeme"
          data-testid={`datepicker-${cle}`}
          onChange={(e) => {
            if (e.target.value) choisir(dateIsoVersFr(e.target.value));
            setOuvert(false);
          }}
        />
      </div>
      {ouvert && (
        <div className={CLASSE_CALENDRIER} role="dialog" aria-label={`Calendrier ${libelle}`} data-testid={`calendrier-popover-${cle}`}>
          <div className="kovali-cal-entete">
            <button
              type="button"
              title="Reculer de 10 ans"
              data-testid={`cal-decennie-moins-${cle}`}
              onClick={() => setVue((v) => ({ ...v, annee: bornerAnnee(v.annee - 10) }))}
            >
              -10a
            </button>
            <select
              aria-label="Mois"
              data-testid={`cal-mois-${cle}`}
              value={vue.mois}
              onChange={(e) => setVue((v) => ({ ...v, mois: Number(e.target.value) }))}
            >
              {MOIS.map((m, i) => (
                <option key={m} value={i + 1}>
                  {m}
                </option>
              ))}
            </select>
            <select
              aria-label="Année"
              data-testid={`cal-annee-${cle}`}
              value={vue.annee}
              onChange={(e) => setVue((v) => ({ ...v, annee: Number(e.target.value) }))}
            >
              {ANNEES.map((a) => (
                <option key={a} value={a}>
                  {a}
                </option>
              ))}
            </select>
            <button
              type="button"
              title="Avancer de 10 ans"
              data-testid={`cal-decennie-plus-${cle}`}
              onClick={() => setVue((v) => ({ ...v, annee: bornerAnnee(v.annee + 10) }))}
            >
              +10a
            </button>
          </div>
          <div className="kovali-cal-grille" role="grid">
            {JOURS_SEMAINE.map((j) => (
              <span key={j} className="kovali-cal-tete" role="columnheader">
                {j}
              </span>
            ))}
            {grilleMois(vue.annee, vue.mois).map((jour, i) =>
              jour === null ? (
                <span key={`v${i}`} />
              ) : (
                <button
                  key={jour}
                  type="button"
                  className={jour === jourActif ? 'kovali-cal-jour actif' : 'kovali-cal-jour'}
                  aria-pressed={jour === jourActif}
                  onClick={() => {
                    choisir(`${deux(jour)}/${deux(vue.mois)}/${vue.annee}`);
                    fermer();
                  }}
                >
                  {jour}
                </button>
              ),
            )}
          </div>
          <div className="kovali-cal-pied">
            <button
              type="button"
              onClick={() => {
                onChange(dateDuJour());
                setErreur(null);
                fermer();
              }}
            >
              Aujourd'hui
            </button>
            <button
              type="button"
              title="Sélecteur système"
              onClick={() => {
                const s = systeme.current;
                if (!s) return;
                try {
                  s.showPicker();
                } catch {
                  s.click();
                }
              }}
            >
              Système
            </button>
            <button type="button" onClick={fermer}>
              Fermer
            </button>
          </div>
        </div>
      )}
      {message && (
        <p className="kovali-erreur-champ" id={idErreur} role="alert" data-testid={`erreur-date-${cle}`}>
          {message}
        </p>
      )}
    </div>
  );
}
