// The entry form of one record: fields from the catalogue, laid out by width profile, controlled by the workspace.
import { Fragment, useEffect, useMemo, useRef, useState, type FormEvent, type ReactNode } from 'react';
import {
  MARQUE_OBLIGATOIRE,
  appliquerCalculs,
  OPTION_VIDE,
  coherenceStatut,
  estChampMontant,
  estCleTelephone,
  formaterMontant,
  formaterNombreSaisie,
  libelleChamp,
  lireNombreSaisi,
  texteDe,
  type Champ,
  type CoherenceStatut,
  type ModuleMetier,
} from '../../catalogue';
import { SaisieDate } from '../saisie-date/SaisieDate';
import { dispositionFormulaire, pairesMobiles } from './disposition';
import './formulaire.css';

interface Props {
  readonly module: ModuleMetier;
  readonly devise: string;
  readonly valeurs: Readonly<Record<string, unknown>>;
  readonly erreurs: Readonly<Record<string, string>>;
  /** Changes with each save refused for field errors: the first field in error is then brought into view. */
  readonly refus?: number;
  /** Values offered as one types into a text field (free text stays allowed), by field key. */
  readonly suggestions?: Readonly<Record<string, readonly string[]>>;
  readonly edition: boolean;
  readonly formation: boolean;
  readonly enCours: boolean;
  readonly onChange: (cle: string, valeur: unknown) => void;
  readonly onEnregistrer: () => void;
  readonly onAnnuler: () => void;
  readonly onEntrainer: () => void;
}

function SaisieNombre({ champ, valeur, onChange, ...attrs }: {
  champ: Champ;
  valeur: unknown;
  onChange: (v: unknown) => void;
  id: string;
  placeholder: string;
  title: string;
  'aria-invalid'?: boolean;
  'aria-describedby'?: string;
}) {
  // Once typed into, the input shows exactly what is typed and the stored value is read from it. The
  // grouped text is not swapped for the plain one at focus: a swap under a selection made at focus
  // (tabbing in, select-all) collapses it, and the next keystrokes would append to the old amount.
  const [saisi, setSaisi] = useState<string | null>(null);
  return (
    <input
      {...attrs}
      data-testid={`champ-${champ.cle}`}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      value={saisi ?? formaterNombreSaisie(valeur, champ.type, false)}
      onBlur={() => setSaisi(null)}
      onChange={(e) => {
        setSaisi(e.target.value);
        onChange(lireNombreSaisi(e.target.value));
      }}
      className={champ.type === 'entier' ? 'kovali-nombre' : 'kovali-nombre kovali-montant-saisie'}
    />
  );
}

export function Formulaire(p: Props) {
  const { module, devise, valeurs, erreurs } = p;
  const cellules = useMemo(() => new Map(dispositionFormulaire(module.champs).map((c) => [c.cle, c])), [module]);
  const libelles = useMemo(() => new Map(module.champs.map((c) => [c.cle, libelleChamp(c, devise)])), [module, devise]);
  const paires = useMemo(
    () => pairesMobiles(module.champs, (c) => libelles.get(c.cle)?.compatibleDemiColonne ?? false),
    [module, libelles],
  );

  // A status the amounts contradict is pointed out where it is chosen, with the one they support.
  const incoherence = useMemo(() => coherenceStatut(module, appliquerCalculs(module, valeurs), devise), [module, valeurs, devise]);

  // After a refused save, the first field in error (in the form's order) comes into view and takes
  // the focus; its margin keeps it below the sticky bars.
  const erreursCourantes = useRef(erreurs);
  erreursCourantes.current = erreurs;
  useEffect(() => {
    if (!p.refus) return;
    const premier = module.champs.find((c) => erreursCourantes.current[c.cle]);
    const saisie = premier ? document.getElementById(`champ-${premier.cle}`) : null;
    if (!saisie) return;
    saisie.closest('.kovali-form-champ')?.scrollIntoView?.({ block: 'start', behavior: 'smooth' });
    saisie.focus({ preventScroll: true });
  }, [p.refus, module]);

  const soumettre = (e: FormEvent) => {
    e.preventDefault();
    p.onEnregistrer();
  };

  const editeur = (champ: Champ) => {
    const l = libelles.get(champ.cle)!;
    const erreur = erreurs[champ.cle];
    const commun = {
      id: `champ-${champ.cle}`,
      placeholder: l.placeholder,
      title: l.tooltip,
      'aria-invalid': erreur ? true : undefined,
      'aria-describedby': erreur ? `erreur-${champ.cle}` : `aide-${champ.cle}`,
    };
    const valeur = valeurs[champ.cle];
    switch (champ.type) {
      case 'date':
        return (
          <SaisieDate
            cle={champ.cle}
            libelle={l.label}
            valeur={texteDe(valeur)}
            obligatoire={champ.obligatoire === true}
            onChange={(v) => p.onChange(champ.cle, v)}
            erreurFormulaire={erreur}
            title={l.tooltip}
            ariaDescribedBy={`aide-${champ.cle}`}
          />
        );
      case 'textarea':
        return (
          <textarea {...commun} data-testid={`champ-${champ.cle}`} rows={3} value={texteDe(valeur)} onChange={(e) => p.onChange(champ.cle, e.target.value)} />
        );
      case 'select':
      case 'statut':
        return (
          <select {...commun} data-testid={`champ-${champ.cle}`} value={texteDe(valeur)} onChange={(e) => p.onChange(champ.cle, e.target.value)}>
            <option value="">{OPTION_VIDE}</option>
            {(champ.options ?? []).map((o) => (
              <option key={o} value={o}>
                {o}
              </option>
            ))}
          </select>
        );
      case 'entier':
      case 'montant':
        return <SaisieNombre {...commun} champ={champ} valeur={valeur} onChange={(v) => p.onChange(champ.cle, v)} />;
      case 'calcule':
        return (
          <input
            {...commun}
            data-testid={`champ-${champ.cle}`}
            readOnly
            tabIndex={-1}
            className="kovali-calcule"
            value={typeof valeur === 'number' && estChampMontant(champ) ? formaterMontant(valeur, devise) : texteDe(valeur)}
          />
        );
      default: {
        const proposees = p.suggestions?.[champ.cle] ?? [];
        return (
          <>
            <input
              {...commun}
              data-testid={`champ-${champ.cle}`}
              type={estCleTelephone(champ.cle) ? 'tel' : 'text'}
              inputMode={estCleTelephone(champ.cle) ? 'tel' : undefined}
              list={proposees.length > 0 ? `suggestions-${champ.cle}` : undefined}
              autoComplete={proposees.length > 0 ? 'off' : undefined}
              value={texteDe(valeur)}
              onChange={(e) => p.onChange(champ.cle, e.target.value)}
            />
            {proposees.length > 0 && (
              <datalist id={`suggestions-${champ.cle}`} data-testid={`suggestions-${champ.cle}`}>
                {proposees.map((s) => (
                  <option key={s} value={s} />
                ))}
              </datalist>
            )}
          </>
        );
      }
    }
  };

  return (
    <form className="kovali-formulaire kovali-carte" noValidate onSubmit={soumettre} data-testid={`formulaire-${module.id}`}>
      <div className="kovali-form-entete">
        <h3>
          {p.edition ? 'Modifier' : 'Enregistrer'} — {module.objetCentral}
        </h3>
        {!p.edition && !p.formation && (
          <button type="button" className="kovali-bouton-secondaire" onClick={p.onEntrainer}>
            S'entraîner sur ce formulaire
          </button>
        )}
      </div>
      <div className="kovali-form-grille">
        {module.champs.map((champ) => {
          const c = cellules.get(champ.cle)!;
          const l = libelles.get(champ.cle)!;
          const erreur = erreurs[champ.cle];
          return (
            <Fragment key={champ.cle}>
              <div
                className={`kovali-form-champ kovali-profil-${c.profil}`}
                data-profil-largeur={c.profil}
                data-ratio-pct={c.pct}
                data-ligne-form={c.ligne}
                data-mob-col={paires.get(champ.cle)}
                style={{ '--kovali-ratio': c.pct } as React.CSSProperties}
              >
                <label htmlFor={`champ-${champ.cle}`} title={l.labelComplet}>
                  {l.label}
                  {champ.obligatoire ? MARQUE_OBLIGATOIRE : ''}
                  <span className="kovali-aide-marque" title={l.hint} aria-hidden="true">
                    ?
                  </span>
                </label>
                {editeur(champ)}
                <small className="kovali-aide" id={`aide-${champ.cle}`}>
                  {l.hint}
                </small>
                {erreur && champ.type !== 'date' && (
                  <p className="kovali-erreur-champ" id={`erreur-${champ.cle}`} data-testid={`erreur-${champ.cle}`} role="alert">
                    {erreur}
                  </p>
                )}
              </div>
              {/* On a row of its own under the status, however narrow the status's column. */}
              {champ.cle === 'statut' && !incoherence.coherent && (
                <p className="kovali-alerte-champ" data-testid="incoherence-statut">
                  <span>{incoherence.message}</span>
                  <button type="button" className="kovali-bouton-secondaire" data-testid="appliquer-statut-propose" onClick={() => p.onChange('statut', incoherence.propose)}>
                    Choisir « {incoherence.propose} »
                  </button>
                </p>
              )}
            </Fragment>
          );
        })}
      </div>
      <div className="kovali-form-actions">
        <button type="button" className="kovali-bouton-secondaire" data-testid="btn-fermer-vue-module" onClick={p.onAnnuler}>
          Annuler
        </button>
        <button type="submit" className="kovali-bouton-principal" data-testid="bouton-enregistrer" disabled={p.enCours}>
          {p.edition ? 'Mettre à jour' : 'Enregistrer'}
        </button>
      </div>
    </form>
  );
}

/** A modal question over the form: its title, its text and its answers; Échap gives the first answer. */
function DialogueFormulaire(p: {
  role: 'dialog' | 'alertdialog';
  id: string;
  titre: string;
  testId: string;
  onEchap: () => void;
  children: ReactNode;
  actions: ReactNode;
}) {
  return (
    <div className="kovali-voile" role="presentation">
      <div
        className="kovali-dialogue"
        role={p.role}
        aria-modal="true"
        aria-labelledby={`titre-${p.id}`}
        aria-describedby={`texte-${p.id}`}
        data-testid={p.testId}
        onKeyDown={(e) => {
          if (e.key === 'Escape') p.onEchap();
        }}
      >
        <h3 id={`titre-${p.id}`}>{p.titre}</h3>
        <p id={`texte-${p.id}`}>{p.children}</p>
        <div className="kovali-dialogue-actions">{p.actions}</div>
      </div>
    </div>
  );
}

interface PropsProtection {
  readonly onContinuer: () => void;
  readonly onAbandonner: () => void;
  readonly onEnregistrer: () => void;
}

/** Asked before leaving a form that holds unsaved changes. */
export function DialogueProtectionSaisie({ onContinuer, onAbandonner, onEnregistrer }: PropsProtection) {
  return (
    <DialogueFormulaire
      role="dialog"
      id="protection-saisie"
      titre="Modifications non enregistrées"
      testId="modal-protection-saisie"
      onEchap={onContinuer}
      actions={
        <>
          <button type="button" className="kovali-bouton-secondaire" data-testid="btn-continuer-saisie" onClick={onContinuer} autoFocus>
            Continuer la saisie
          </button>
          <button type="button" className="kovali-bouton-danger" data-testid="btn-abandonner-saisie" onClick={onAbandonner}>
            Abandonner
          </button>
          <button type="button" className="kovali-bouton-principal" data-testid="btn-enregistrer-quitter" onClick={onEnregistrer}>
            Enregistrer
          </button>
        </>
      }
    >
      Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos modifications ?
    </DialogueFormulaire>
  );
}

interface PropsIncoherence {
  readonly incoherence: Extract<CoherenceStatut, { coherent: false }>;
  readonly onProposer: () => void;
  readonly onConfirmer: () => void;
  readonly onRevenir: () => void;
}

/** Asked before saving a status its amounts contradict: the books must not say two things silently. */
export function DialogueIncoherence({ incoherence, onProposer, onConfirmer, onRevenir }: PropsIncoherence) {
  return (
    <DialogueFormulaire
      role="alertdialog"
      id="incoherence"
      titre="État et montants en désaccord"
      testId="modal-incoherence-statut"
      onEchap={onRevenir}
      actions={
        <>
          <button type="button" className="kovali-bouton-secondaire" data-testid="btn-revenir-formulaire" onClick={onRevenir}>
            Revenir au formulaire
          </button>
          <button type="button" className="kovali-bouton-danger" data-testid="btn-enregistrer-incoherence" onClick={onConfirmer}>
            Enregistrer « {incoherence.statut} » quand même
          </button>
          <button type="button" className="kovali-bouton-principal" data-testid="btn-enregistrer-statut-propose" onClick={onProposer} autoFocus>
            Enregistrer avec « {incoherence.propose} »
          </button>
        </>
      }
    >
      {incoherence.message}
    </DialogueFormulaire>
  );
}
