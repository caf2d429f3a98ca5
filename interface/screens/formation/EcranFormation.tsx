// The training screen: per module a practice count, an evaluation out of 20 and, once passed, a
// certificate; the diploma when every module is passed.
import { useCallback, useEffect, useState } from 'react';
import { CATALOGUE, dateDuJour, type IdModule, type ModuleMetier } from '../../catalogue';
import { DESCRIPTEUR_APPLICATION } from '../../descripteur';
import { exporterTitreFormation, messageErreurExport, type ServicesDocuments } from '../../documents/sortie';
import type { TitreFormation } from '../../documents/titreFormation';
import {
  apprenantDuCompte,
  chargerFormation,
  estReussie,
  MESSAGE_TITRE_GENERE,
  NOTE_MAX,
  noterEvaluation,
  SEUIL_REUSSITE,
  titreCertificat,
  titreDiplome,
  type DetailQuestion,
  type EtatFormation,
  type ReponsesQuiz,
  type SuiviModule,
} from '../../formation';
import { enregistrerFichier, imprimerPage, partagerFichier } from '../../host';
import { useShell } from '../shell/contexte';
import { useEnVue } from '../shell/enVue';
import { CorrectionQuiz } from './CorrectionQuiz';
import { FenetreTitre } from './FenetreTitre';
import { QuizFormation } from './QuizFormation';

const services: ServicesDocuments = { enregistrerFichier, imprimerPage, partagerFichier };

type GenreMessage = 'info' | 'succes' | 'erreur';
interface MessageFormation {
  readonly texte: string;
  readonly genre: GenreMessage;
}

type Badge = { readonly texte: string; readonly genre: 'reussi' | 'a-faire' };

function badgeDe(note: number | null | undefined): Badge {
  if (typeof note !== 'number') return { texte: 'À commencer', genre: 'a-faire' };
  return estReussie(note) ? { texte: 'Réussi', genre: 'reussi' } : { texte: 'À reprendre', genre: 'a-faire' };
}

function CarteModule(p: {
  module: ModuleMetier;
  suivi: SuiviModule | undefined;
  pratiques: number;
  onEntrainer: () => void;
  onEvaluer: () => void;
  onCertificat: () => void;
}) {
  const { module, suivi } = p;
  const note = suivi?.note ?? null;
  const badge = badgeDe(note);
  return (
    <li className="kovali-carte kovali-carte-formation" data-testid={`formation-${module.id}`}>
      <div className="kovali-rangee-titre">
        <strong className="kovali-nom-formation">{module.nom}</strong>
        <span className={`kovali-badge-formation kovali-badge-formation-${badge.genre}`} data-testid={`badge-formation-${module.id}`}>
          {badge.texte}
        </span>
      </div>
      <p className="kovali-discret">
        Exercice guidé sur « {module.objetCentral} » · Fiches d'entraînement créées :{' '}
        <strong data-testid={`pratiques-${module.id}`}>{p.pratiques}</strong> · Note :{' '}
        <strong data-testid={`note-${module.id}`}>{note === null ? 'À évaluer' : `${note}/${NOTE_MAX}`}</strong>
      </p>
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-principal" data-testid={`entrainer-${module.id}`} onClick={p.onEntrainer}>
          S'entraîner en mode formation
        </button>
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid={`evaluer-${module.id}`} onClick={p.onEvaluer}>
          Passer l'évaluation (/{NOTE_MAX})
        </button>
        {estReussie(note) && (
          <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid={`certificat-${module.id}`} onClick={p.onCertificat}>
            Certificat officiel
          </button>
        )}
      </div>
    </li>
  );
}

export function EcranFormation() {
  const shell = useShell();
  const apprenant = apprenantDuCompte(shell.compte);
  const [etat, setEtat] = useState<EtatFormation | null>(null);
  const [message, setMessage] = useState<MessageFormation | null>(null);
  // The grade shows above the cards: the view goes to it, not to the page's end the closed quiz left.
  const refMessage = useEnVue<HTMLDivElement>(message);
  const [quiz, setQuiz] = useState<ModuleMetier | null>(null);
  const [reponses, setReponses] = useState<ReponsesQuiz>({});
  const [titre, setTitre] = useState<TitreFormation | null>(null);
  const [occupe, setOccupe] = useState(false);
  const [correction, setCorrection] = useState<{ readonly nom: string; readonly details: readonly DetailQuestion[] } | null>(null);

  const charger = useCallback(async () => {
    const r = await chargerFormation(apprenant);
    if (r.ok) setEtat(r.etat);
    else setMessage({ texte: r.message, genre: 'erreur' });
  }, [apprenant]);

  useEffect(() => {
    void charger();
  }, [charger]);

  const ouvrirEvaluation = (module: ModuleMetier) => {
    setReponses({});
    setMessage(null);
    setCorrection(null);
    setQuiz(module);
  };

  const fermerEvaluation = () => {
    setQuiz(null);
    setReponses({});
  };

  const soumettre = async () => {
    if (!quiz) return;
    setOccupe(true);
    const r = await noterEvaluation(apprenant, quiz, reponses);
    setOccupe(false);
    if (!r.ok) {
      setMessage({ texte: r.message, genre: 'erreur' });
      return;
    }
    setMessage({ texte: r.message, genre: estReussie(r.score) ? 'succes' : 'info' });
    setCorrection({ nom: quiz.nom, details: r.details });
    fermerEvaluation();
    await charger();
  };

  const entrainer = (id: IdModule) => {
    shell.definirFormation(true);
    shell.ouvrirModule(id);
  };

  const telecharger = async () => {
    if (!titre) return;
    setOccupe(true);
    try {
      const r = await exporterTitreFormation({ ...titre, apprenant }, services);
      setMessage({ texte: r.message || MESSAGE_TITRE_GENERE, genre: r.ok ? 'succes' : 'erreur' });
    } catch (erreur) {
      setMessage({ texte: messageErreurExport(erreur), genre: 'erreur' });
    } finally {
      setOccupe(false);
    }
  };

  const reussis = etat?.reussis ?? 0;
  const diplomeAcquis = etat !== null && reussis === CATALOGUE.length;
  const boiteMessage = message && (
    <div className={`kovali-info kovali-info-${message.genre}`} role="status" data-testid="message-formation" ref={refMessage}>
      <span>{message.texte}</span>
      <button type="button" className="kovali-bouton kovali-bouton-petit" aria-label="Fermer le message" onClick={() => setMessage(null)}>
        Fermer
      </button>
    </div>
  );

  return (
    <section className="kovali-ecran-formation" data-testid="ecran-formation">
      <div className="kovali-carte">
        <h2 className="kovali-titre-carte">Formation officielle — {DESCRIPTEUR_APPLICATION.nom}</h2>
        <p data-testid="progression-formation">
          Apprenant : <strong>{apprenant}</strong> · Progression :{' '}
          <strong>
            {reussis} module(s) réussi(s) sur {CATALOGUE.length}
          </strong>{' '}
          (seuil de réussite : {SEUIL_REUSSITE}/{NOTE_MAX}).
        </p>
      </div>
      {!titre && boiteMessage}
      {correction && !quiz && <CorrectionQuiz nomModule={correction.nom} details={correction.details} onFermer={() => setCorrection(null)} />}
      {quiz && (
        <QuizFormation
          module={quiz}
          reponses={reponses}
          occupe={occupe}
          onRepondre={(question, option) => setReponses((r) => ({ ...r, [question]: option }))}
          onAnnuler={fermerEvaluation}
          onSoumettre={() => void soumettre()}
        />
      )}
      <ul className="kovali-liste-formation">
        {CATALOGUE.map((m) => (
          <CarteModule
            key={m.id}
            module={m}
            suivi={etat?.suivis[m.id]}
            pratiques={etat?.pratiques[m.id] ?? 0}
            onEntrainer={() => entrainer(m.id)}
            onEvaluer={() => ouvrirEvaluation(m)}
            onCertificat={() => setTitre(titreCertificat(apprenant, m, etat?.suivis[m.id], dateDuJour()))}
          />
        ))}
      </ul>
      {diplomeAcquis && (
        <div className="kovali-carte kovali-carte-diplome" data-testid="carte-diplome">
          <strong>Diplôme officiel KOVALI de fin de formation acquis</strong>
          <p>
            Tous les {CATALOGUE.length} modules ont atteint le seuil de {SEUIL_REUSSITE}/{NOTE_MAX}.
          </p>
          <button
            type="button"
            className="kovali-bouton kovali-bouton-principal"
            data-testid="ouvrir-diplome"
            onClick={() => setTitre(titreDiplome(apprenant, dateDuJour(), Date.now()))}
          >
            Ouvrir le diplôme officiel KOVALI
          </button>
        </div>
      )}
      {titre && (
        <FenetreTitre titre={titre} occupe={occupe} message={boiteMessage} onTelecharger={() => void telecharger()} onFermer={() => setTitre(null)} />
      )}
    </section>
  );
}
