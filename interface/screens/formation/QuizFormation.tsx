// The evaluation form of one module: five questions of three options, marked out of 20.
import { useEffect, useRef, type FormEvent } from 'react';
import type { ModuleMetier } from '../../catalogue';
import { NB_QUESTIONS, NOTE_MAX, questionsQuiz, type ReponsesQuiz } from '../../formation';

interface ProprietesQuiz {
  readonly module: ModuleMetier;
  readonly reponses: ReponsesQuiz;
  readonly occupe: boolean;
  readonly onRepondre: (question: string, option: number) => void;
  readonly onAnnuler: () => void;
  readonly onSoumettre: () => void;
}

export function QuizFormation({ module, reponses, occupe, onRepondre, onAnnuler, onSoumettre }: ProprietesQuiz) {
  const titre = useRef<HTMLHeadingElement>(null);
  // Opened from a card further down: bring the form into view and put the reader on its title.
  useEffect(() => {
    titre.current?.scrollIntoView({ block: 'start' });
    titre.current?.focus({ preventScroll: true });
  }, [module.id]);
  const soumettre = (e: FormEvent) => {
    e.preventDefault();
    onSoumettre();
  };
  return (
    <form className="kovali-carte kovali-quiz" data-testid="quiz-formation" aria-labelledby="titre-quiz-formation" onSubmit={soumettre} noValidate>
      <h3 className="kovali-titre-carte" id="titre-quiz-formation" ref={titre} tabIndex={-1}>
        Évaluation vérifiée — {module.nom} (notée sur {NOTE_MAX})
      </h3>
      {questionsQuiz(module).map((q, n) => (
        <fieldset key={q.id} className="kovali-question" data-testid={`question-${q.id}`}>
          <legend>
            Question {n + 1}/{NB_QUESTIONS} — {q.enonce}
          </legend>
          {q.options.map((option, i) => (
            <label key={option} className="kovali-option">
              <input type="radio" name={`quiz-${q.id}`} value={i} checked={reponses[q.id] === i} onChange={() => onRepondre(q.id, i)} />
              <span>{option}</span>
            </label>
          ))}
        </fieldset>
      ))}
      <div className="kovali-rangee-boutons">
        <button type="button" className="kovali-bouton kovali-bouton-secondaire" onClick={onAnnuler}>
          Annuler
        </button>
        <button type="submit" className="kovali-bouton kovali-bouton-principal" data-testid="soumettre-quiz-formation" disabled={occupe}>
          Corriger et noter (/{NOTE_MAX})
        </button>
      </div>
    </form>
  );
}
