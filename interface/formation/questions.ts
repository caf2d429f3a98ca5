// The five evaluation questions of a module, built from its catalogue entry. The wrong options are
// taken from the other modules (their objects, fields and documents), so that a learner who has not
// used the module cannot tell the right one by its look alone.
import { CATALOGUE, type ModuleMetier } from '../catalogue';

export interface QuestionQuiz {
  readonly id: string;
  readonly enonce: string;
  readonly options: readonly [string, string, string];
  /** 0-based index of the right option. */
  readonly bonneIndex: number;
  /** Why the right option is right, shown with the correction. */
  readonly explication: string;
}

export type ModuleQuiz = Pick<ModuleMetier, 'nom' | 'objetCentral' | 'champs' | 'documents'>;

/** The right option of q2: the first mandatory field of the form, else its first field. */
function champRepresentatif(module: ModuleQuiz): string {
  return (module.champs.find((c) => c.obligatoire === true) ?? module.champs[0])?.libelle ?? 'Référence';
}

/** The name of the module's official document, or `defaut` when it has none. */
export function nomDocumentModule(module: Pick<ModuleMetier, 'documents'>, defaut: string): string {
  return module.documents[0]?.nom ?? defaut;
}

/**
 * Two wrong options: the first candidates (the other modules' values, then the spare texts) that
 * are neither excluded nor repeated. The same module always gets the same two.
 */
export function deuxLeurres(candidats: readonly string[], exclus: readonly string[], secours: readonly [string, string]): [string, string] {
  const vus = new Set(exclus);
  const retenus: string[] = [];
  for (const c of [...candidats, ...secours]) {
    if (c === '' || vus.has(c)) continue;
    vus.add(c);
    retenus.push(c);
    if (retenus.length === 2) break;
  }
  return [retenus[0] ?? secours[0], retenus[1] ?? secours[1]];
}

/** The other modules of the catalogue, starting with the one after `module`, round the catalogue. */
function autresModules(module: ModuleQuiz, catalogue: readonly ModuleQuiz[]): ModuleQuiz[] {
  const i = catalogue.findIndex((m) => m.nom === module.nom);
  const tournes = i < 0 ? catalogue : [...catalogue.slice(i + 1), ...catalogue.slice(0, i)];
  return tournes.filter((m) => m.nom !== module.nom);
}

const guillemets = (texte: string): string => `« ${texte} »`;

export function questionsQuiz(module: ModuleQuiz, catalogue: readonly ModuleQuiz[] = CATALOGUE): QuestionQuiz[] {
  const { nom } = module;
  const autres = autresModules(module, catalogue);

  const objet = module.objetCentral;
  const [objet1, objet2] = deuxLeurres(
    autres.map((m) => m.objetCentral),
    [objet],
    ['Reçu de caisse', 'Carnet de séance'],
  );

  const champ = champRepresentatif(module);
  const [champ1, champ2] = deuxLeurres(
    autres.map((m) => champRepresentatif(m)),
    [champ, ...module.champs.map((c) => c.libelle)],
    ['Numéro de carnet', 'Visa du commissaire'],
  );

  const document = nomDocumentModule(module, `Document ${nom} A4`);
  const [document1, document2] = deuxLeurres(
    autres.map((m) => nomDocumentModule(m, '')),
    [document],
    ['Attestation de solde de membre A4', 'Bordereau de versement bancaire A4'],
  );

  return [
    {
      id: 'q1',
      enonce: `Quel objet métier principal gère le module « ${nom} » ?`,
      options: [objet, objet1, objet2],
      bonneIndex: 0,
      explication: `Ce module enregistre des fiches ${guillemets(objet)} ; ${guillemets(objet1)} et ${guillemets(objet2)} se gèrent dans d'autres modules.`,
    },
    {
      id: 'q2',
      enonce: `Lequel de ces champs appartient au formulaire du module « ${nom} » ?`,
      options: [champ1, champ, champ2],
      bonneIndex: 1,
      explication: `${guillemets(champ)} est un champ du formulaire de ce module ; ${guillemets(champ1)} et ${guillemets(champ2)} n'y figurent pas.`,
    },
    {
      id: 'q3',
      enonce: 'Quel document officiel ce module permet-il d\'éditer ?',
      options: [document1, document, document2],
      bonneIndex: 1,
      explication: `Ce module édite ${guillemets(document)} ; les deux autres documents sont édités par d'autres modules.`,
    },
    {
      id: 'q4',
      enonce: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        'Avec les fiches réelles du module, comptées dans les totaux du tableau de bord',
        "Sur l'appareil maître de l'équipe, qui les partage avec les téléphones",
      ],
      bonneIndex: 0,
      explication:
        "Les fiches d'entraînement restent à part sur cet appareil : elles ne comptent ni dans les totaux réels, ni dans les envois aux téléphones de l'équipe.",
    },
    {
      id: 'q5',
      enonce: "Comment utiliser l'application sur le terrain en cas de coupure ou de saisie papier ?",
      options: [
        'Attendre le retour du courant et ne rien noter pendant la séance',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Noter les versements sur papier libre puis les saisir deux fois pour être sûr',
      ],
      bonneIndex: 1,
      explication:
        "La fiche vierge imprimée garde une trace signée de la séance ; chaque ligne est ensuite reportée une seule fois, sans doublon.",
    },
  ];
}

/** One question after grading: what was chosen, what was right, and why. */
export interface DetailQuestion {
  readonly id: string;
  readonly numero: number;
  readonly enonce: string;
  readonly choisie: string | null;
  readonly bonne: string;
  readonly juste: boolean;
  readonly explication: string;
}

export function detailCorrection(questions: readonly QuestionQuiz[], reponses: Readonly<Record<string, number | undefined>>): DetailQuestion[] {
  return questions.map((q, i) => {
    const choix = reponses[q.id];
    return {
      id: q.id,
      numero: i + 1,
      enonce: q.enonce,
      choisie: typeof choix === 'number' ? (q.options[choix] ?? null) : null,
      bonne: q.options[q.bonneIndex] ?? '',
      juste: choix === q.bonneIndex,
      explication: q.explication,
    };
  });
}
