// The five evaluation questions of a module, built from its catalogue entry.
import type { ModuleMetier } from '../catalogue';

export interface QuestionQuiz {
  readonly id: string;
  readonly enonce: string;
  readonly options: readonly [string, string, string];
  /** 0-based index of the right option. */
  readonly bonneIndex: number;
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

export function questionsQuiz(module: ModuleQuiz): QuestionQuiz[] {
  const { nom } = module;
  return [
    {
      id: 'q1',
      enonce: `Quel objet métier principal gère le module « ${nom} » ?`,
      options: [module.objetCentral, 'Un compte cloud distant', "Un réglage d'imprimante système"],
      bonneIndex: 0,
    },
    {
      id: 'q2',
      enonce: `Lequel de ces champs appartient au formulaire du module « ${nom} » ?`,
      options: ['Clé API distante', champRepresentatif(module), 'Mot de passe serveur'],
      bonneIndex: 1,
    },
    {
      id: 'q3',
      enonce: 'Quel document officiel ce module permet-il d\'éditer ?',
      options: ['Aucun document', nomDocumentModule(module, `Document ${nom} A4`), 'Une page web externe'],
      bonneIndex: 1,
    },
    {
      id: 'q4',
      enonce: 'Où sont enregistrées vos données saisies en mode formation ?',
      options: [
        "Dans un espace d'entraînement isolé qui ne modifie jamais les données réelles",
        "Elles remplacent définitivement les données réelles de l'entreprise",
        'Sur un serveur externe sur Internet',
      ],
      bonneIndex: 0,
    },
    {
      id: 'q5',
      enonce: "Comment utiliser l'application sur le terrain en cas de coupure ou de saisie papier ?",
      options: [
        'Attendre une connexion Internet obligatoire',
        "Imprimer une Fiche vierge depuis la liste puis reporter sans doublon dans l'application",
        'Supprimer la base locale avant chaque saisie',
      ],
      bonneIndex: 1,
    },
  ];
}
