// After grading: each question with the learner's answer, the right one when it differs, and why.
import type { DetailQuestion } from '../../formation';
import { NB_QUESTIONS } from '../../formation';

interface ProprietesCorrection {
  readonly nomModule: string;
  readonly details: readonly DetailQuestion[];
  readonly onFermer: () => void;
}

export function CorrectionQuiz({ nomModule, details, onFermer }: ProprietesCorrection) {
  const fausses = details.filter((d) => !d.juste).length;
  return (
    <section className="kovali-carte kovali-correction-quiz" data-testid="correction-quiz" aria-labelledby="titre-correction-quiz">
      <h3 className="kovali-titre-carte" id="titre-correction-quiz">
        Correction — {nomModule}
      </h3>
      <p className="kovali-discret">
        {fausses === 0 ? 'Toutes vos réponses sont justes.' : `${fausses} réponse(s) fausse(s) sur ${NB_QUESTIONS} : relisez l'explication sous chacune.`}
      </p>
      <ol className="kovali-liste-correction">
        {details.map((d) => (
          <li key={d.id} className={`kovali-correction kovali-correction-${d.juste ? 'juste' : 'fausse'}`} data-testid={`correction-${d.id}`}>
            <p>
              <strong>
                Question {d.numero}/{NB_QUESTIONS} — {d.juste ? 'juste' : 'fausse'}
              </strong>{' '}
              · {d.enonce}
            </p>
            {d.juste ? (
              <p>Votre réponse : {d.bonne}</p>
            ) : (
              <>
                <p>Votre réponse : {d.choisie ?? 'aucune'}</p>
                <p>
                  Bonne réponse : <strong>{d.bonne}</strong>
                </p>
                <p className="kovali-discret">Pourquoi : {d.explication}</p>
              </>
            )}
          </li>
        ))}
      </ol>
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" data-testid="fermer-correction-quiz" onClick={onFermer}>
          Fermer la correction
        </button>
      </div>
    </section>
  );
}
